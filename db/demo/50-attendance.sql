-- The attendance boards of the demo: more screens, certifications across the harvest teams, two
-- non-tracked workers, a worker gone home, a fingerprint punch and one edited in the office, and
-- the daily-summary items of the supervisor menu.

-- A shift board beside the team boards (its caption names a shift: its list holds shift numbers).
INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (27, 4, 4, '-2,1,+2:Day and late shift', 'Attendance screen', CURRENT TIMESTAMP, 'DEMO'),
 (93, 4, 4, 'Chemicals', 'Certification column', CURRENT TIMESTAMP, 'DEMO'),
 (93, 5, 5, 'Ladder', 'Certification column', CURRENT TIMESTAMP, 'DEMO');
INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (93, 4, 4, 'Chemicals', 'Certification', CURRENT TIMESTAMP, 'DEMO'),
 (93, 5, 5, 'Ladder', 'Certification', CURRENT TIMESTAMP, 'DEMO');

-- Each harvest worker holds some of the five: lapsed, expiring within 30 days or current.
INSERT INTO KWX2.CERTIFICATIONS (EMPLOYEE, CERTIFICATION, EXPIRES)
WITH C(CERTIFICATION) AS (VALUES (1), (3), (4), (5))
SELECT E.EMPLOYEE, C.CERTIFICATION,
  CASE MOD(E.EMPLOYEE + C.CERTIFICATION, 5) WHEN 0 THEN CURRENT DATE - 20 DAYS WHEN 1 THEN CURRENT DATE + 10 DAYS
       ELSE CURRENT DATE + 200 DAYS END
FROM KWX2.EMPLOYEE E, C
WHERE E.EMPLOYEE BETWEEN 1001 AND 1020 AND MOD(E.EMPLOYEE * C.CERTIFICATION, 3) <> 0;

-- Two workers are not tracked: the 35-day board marks their days with "Y".
UPDATE KWX2.WORKDATA SET WORKERTRACKED = 0 WHERE EMPLOYEE IN (1018, 1020) AND TIMETYPE = 1;

-- This morning: 1005 has gone home, 1003 punched by fingerprint, 1007's punch was edited.
UPDATE KWX2.WORKDATA SET ACTIVITY = 210
WHERE EMPLOYEE = 1005 AND STARTDATE = CURRENT DATE
  AND STARTING = (SELECT MAX(STARTING) FROM KWX2.WORKDATA W WHERE W.EMPLOYEE = 1005 AND W.STARTDATE = CURRENT DATE);
UPDATE KWX2.WORKDATA_CURRENT SET ACTIVITY = 210 WHERE EMPLOYEE = 1005 AND STARTDATE = CURRENT DATE;
UPDATE KWX2.WORKDATA SET MODIFIER = 'CLOCK+F' WHERE EMPLOYEE = 1003 AND STARTDATE = CURRENT DATE;
UPDATE KWX2.WORKDATA SET MODIFIER = 'JSMITH' WHERE EMPLOYEE = 1007 AND STARTDATE = CURRENT DATE;

-- Daily summaries in the supervisor menu ("5", its group "51" and the items "511" and "512" are the
-- site's rows): their parameters, the phase list after the letter.
UPDATE KWX2.LUTS SET RESPONSE = 'Harvest;X13' WHERE GROUPTYPE = 101 AND LOOKUP = 511;
UPDATE KWX2.LUTS SET RESPONSE = 'Growing and harvest;X12,13,900' WHERE GROUPTYPE = 101 AND LOOKUP = 512;
