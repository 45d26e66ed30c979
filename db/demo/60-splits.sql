-- Coding splits of the worked days for the phase summary: the crop-care rows (phase 12) and the
-- harvest rows (phase 13) each give their whole time to their phase split, the packhouse splits its
-- time evenly between the two; varieties and departments by their own rules.
INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (79, 11, 0, 'P12;Crop Care', 'Phase split names', CURRENT TIMESTAMP, 'DEMO'),
 (79, 12, 0, 'P13;Harvest', 'Phase split names', CURRENT TIMESTAMP, 'DEMO'),
 (81, 3, 0, 'V4;Long Cucumber', 'Variety split names', CURRENT TIMESTAMP, 'DEMO'),
 (104, 1, 0, 'D2;Growing', 'Department split names', CURRENT TIMESTAMP, 'DEMO');

INSERT INTO KWX2.CODING_RULES (RULENUMBER, RULETYPE, CODING12, CODING13, CODING4, CODING2) VALUES
 (1, 0, 1.0, 0.0, NULL, NULL),
 (2, 0, 0.0, 1.0, NULL, NULL),
 (3, 0, 0.5, 0.5, NULL, NULL),
 (1, 2, NULL, NULL, 1.0, NULL),
 (2, 2, NULL, NULL, 0.25, NULL),
 (1, 3, NULL, NULL, NULL, 1.0);

UPDATE KWX2.WORKDATA SET
  PHASE_RULE = CASE WHEN PHASE = 12 THEN 1 WHEN PHASE = 13 THEN 2 ELSE 3 END,
  VARIETY_RULE = CASE WHEN VARIETY = 3 THEN 1 ELSE 2 END,
  DEPT_RULE = 1
WHERE TIMETYPE = 1;
