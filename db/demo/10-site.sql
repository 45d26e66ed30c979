-- Demo site "DEMO": North Range, a tomato and cucumber greenhouse with terminal 101 at its door.
-- Run through the embedded database's DB2 dialect with the server clock at the day the demo root is
-- made, so CURRENT DATE below is that day and the demo is always current.

-- Lookup rows of KWX2.LUTS read at start-up and by the screens.
INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (2, 101, 0, 'TH-NORTH-101', 'Clock name', CURRENT TIMESTAMP, 'DEMO'),
 (7, 0, 0, 'English', 'Language name', CURRENT TIMESTAMP, 'DEMO'),
 (7, 1, 1, 'Español', 'Language name', CURRENT TIMESTAMP, 'DEMO'),
 (114, 101, 0, 'Tahoma', 'Clock language and font', CURRENT TIMESTAMP, 'DEMO'),
 (115, 1, 0, 'Tahoma', 'Font of language 1', CURRENT TIMESTAMP, 'DEMO'),
 (29, 101, 0, '03:00-23:45', 'Reboot and restart times', CURRENT TIMESTAMP, 'DEMO'),
 (181, 101, 0, 'NO', 'Autoprocessing', CURRENT TIMESTAMP, 'DEMO'),
 (113, 101, 0, 'STANDARD', 'Special features', CURRENT TIMESTAMP, 'DEMO'),
 (34, 101, 0, '1', 'Clock group and phase', CURRENT TIMESTAMP, 'DEMO'),
 (37, 101, 0, '11,12,13', 'Punch-in scope', CURRENT TIMESTAMP, 'DEMO'),
 (27, 0, 0, '0:Login only', 'Attendance option', CURRENT TIMESTAMP, 'DEMO'),
 (27, 1, 1, '1:Crew board', 'Attendance option', CURRENT TIMESTAMP, 'DEMO'),
 (27, 2, 2, '2:All boards', 'Attendance option', CURRENT TIMESTAMP, 'DEMO'),
 (33, 101, 2, '2', 'Attendance option of the clock', CURRENT TIMESTAMP, 'DEMO'),
 (28, 0, 0, 'BIOMETRICS', 'Fingerprints off', CURRENT TIMESTAMP, 'DEMO'),
 (210, 101, 0, '111,112,113,114,115,116,117,118,119,120', 'Default paths (the crop care rows)', CURRENT TIMESTAMP, 'DEMO'),
 (9, 1, 0, 'Seasonal', 'Classification', CURRENT TIMESTAMP, 'DEMO'),
 (9, 2, 0, 'Permanent', 'Classification', CURRENT TIMESTAMP, 'DEMO'),
 (9, 3, 0, 'Supervisor', 'Classification', CURRENT TIMESTAMP, 'DEMO'),
 (1, 0, 0, 'Young plants', 'Plant category', CURRENT TIMESTAMP, 'DEMO'),
 (1, 1, 1, 'Stems', 'Plant category', CURRENT TIMESTAMP, 'DEMO'),
 (1, 2, 2, 'Heads', 'Plant category', CURRENT TIMESTAMP, 'DEMO'),
 (93, 1, 1, 'Forklift', 'Certification', CURRENT TIMESTAMP, 'DEMO'),
 (93, 2, 2, 'First aid', 'Certification', CURRENT TIMESTAMP, 'DEMO'),
 (93, 3, 3, 'Spraying', 'Certification', CURRENT TIMESTAMP, 'DEMO');

-- The supervisor menu (group 101): LOOKUP is the menu code as three digits (x00 tier 1, xy0 tier 2,
-- xyz tier 3); the text after ";" holds an item's parameters.
INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (101, 100, 0, 'Attendance', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 110, 0, 'Crew Board', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 120, 0, 'Crew Board with Numbers', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 130, 0, 'Certifications', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 140, 0, 'Absentees', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 150, 0, 'Prior Four Weeks', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 160, 0, 'Prior Four Weeks (All)', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 200, 0, 'Hours by Split', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 210, 0, 'North Range Splits', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 211, 0, 'Phase Splits;P12', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 212, 0, 'Variety Splits;V3', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 213, 0, 'Department Splits;D1', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 300, 0, 'Path History', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 310, 0, 'North Range 01', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 400, 0, 'Worker History', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 410, 0, 'My Own History', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 420, 0, 'Any Worker', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 430, 0, 'Division Worker 01', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 440, 0, 'Worker Detail;D', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 500, 0, 'Daily Summary', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 510, 0, 'Daily Summaries', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 511, 0, 'Growing;X12', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 512, 0, 'Whole Range;X11,12,13', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 600, 0, 'Activity Map', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 610, 0, 'North Range Maps', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 611, 0, 'North Range;M1', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 700, 0, 'Training', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 710, 0, 'Safety', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 711, 0, 'Safety Briefing;001', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 800, 0, 'Team Punch', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 810, 0, 'Teams', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 811, 0, 'Harvest A;1', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 812, 0, 'Crop Care;3', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 900, 0, 'Terminal', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 910, 0, 'Terminal Status', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 911, 0, 'Terminal Names', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 912, 0, 'Terminal Numbers', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 913, 0, 'IP Addresses', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 914, 0, 'Temperatures and Fan Speed', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 915, 0, 'Last Check-In Times', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 916, 0, 'Processors', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 917, 0, 'Fingerprint Status', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 918, 0, 'Versions', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 919, 0, 'Processes and Memory', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 920, 0, 'Restart and Shutdown', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 921, 0, 'Quick Restart', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 922, 0, 'System Restart', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 923, 0, 'System Shutdown', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 960, 0, 'Diagnostics', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO'),
 (101, 961, 0, 'Debug Panel', 'Supervisor menu', CURRENT TIMESTAMP, 'DEMO');

-- Spanish texts (language 1): LOOKUP = 1 + 10 x text number.
INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (115, 11, 0, 'Sistema normal', 'Text 1', CURRENT TIMESTAMP, 'DEMO'),
 (115, 21, 0, '<Sistema normal>', 'Text 2', CURRENT TIMESTAMP, 'DEMO'),
 (115, 31, 0, 'Introduzca la contraseña', 'Text 3', CURRENT TIMESTAMP, 'DEMO'),
 (115, 41, 0, 'Tallyhorn', 'Text 4', CURRENT TIMESTAMP, 'DEMO'),
 (115, 51, 0, 'Reinicio rápido', 'Text 5', CURRENT TIMESTAMP, 'DEMO'),
 (115, 61, 0, 'Reiniciando el sistema', 'Text 6', CURRENT TIMESTAMP, 'DEMO'),
 (115, 191, 0, 'Buscando huellas', 'Text 19', CURRENT TIMESTAMP, 'DEMO'),
 (115, 201, 0, 'Huella no encontrada', 'Text 20', CURRENT TIMESTAMP, 'DEMO');

-- Lookup rows of VANTRELL.LUTS.
INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (6, 101, 0, '101-140', 'Path range of the clock', CURRENT TIMESTAMP, 'DEMO'),
 (18, 0, 0, '05:30:00', 'Screen on (wake) time', CURRENT TIMESTAMP, 'DEMO'),
 (18, 1, 1, '22:00:00', 'Screen off (sleep) time', CURRENT TIMESTAMP, 'DEMO'),
 (27, 1, 1, '1,2:Harvest teams', 'Attendance screen', CURRENT TIMESTAMP, 'DEMO'),
 (27, 2, 2, '3:Crop care', 'Attendance screen', CURRENT TIMESTAMP, 'DEMO'),
 (27, 3, 3, '1,2,3,4:Whole range', 'Attendance screen', CURRENT TIMESTAMP, 'DEMO'),
 (33, 101, 0, '1', 'First attendance screen of the station', CURRENT TIMESTAMP, 'DEMO'),
 (34, 101, 0, '12', 'Default phase of the clock', CURRENT TIMESTAMP, 'DEMO'),
 (93, 1, 1, 'Forklift', 'Certification column', CURRENT TIMESTAMP, 'DEMO'),
 (93, 2, 2, 'First aid', 'Certification column', CURRENT TIMESTAMP, 'DEMO'),
 (93, 3, 3, 'Spraying', 'Certification column', CURRENT TIMESTAMP, 'DEMO'),
 (112, 101, 0, '+00:00:00 SERVER TIME', 'Time sync (off)', CURRENT TIMESTAMP, 'DEMO'),
 (176, 0, 0, '001-250', 'Bin range', CURRENT TIMESTAMP, 'DEMO'),
 (179, 101, 0, 'NRG', 'AX data area of the clock', CURRENT TIMESTAMP, 'DEMO'),
 (176, 1, 1, 'FL-1 Forklift Linde', 'Machine', CURRENT TIMESTAMP, 'DEMO'),
 (176, 2, 2, 'FL-2 Forklift Still', 'Machine', CURRENT TIMESTAMP, 'DEMO');

INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER)
WITH RECURSIVE P(N) AS (SELECT 101 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT N + 1 FROM P WHERE N < 140)
SELECT 94, N, 0, 'Row ' || N, 'Path label', CURRENT TIMESTAMP, 'DEMO' FROM P;
INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (94, 900, 0, 'General', 'Path label', CURRENT TIMESTAMP, 'DEMO'),
 (94, 950, 0, 'Packhouse', 'Path label', CURRENT TIMESTAMP, 'DEMO');

INSERT INTO KWX2.MODULE (MODULE, DELPHIMODULE) VALUES (57, 1000);
INSERT INTO VANTRELL.MODULE (MODULE, DELPHIMODULE) VALUES (57, 1000);

-- Phases, greenhouse, varieties, teams, shifts.
INSERT INTO KWX2.PHASE (PHASE, SHORTNAME, LONGNAME) VALUES
 (11, 'PROP', 'Propagation'), (12, 'GROW', 'Growing'), (13, 'HARV', 'Harvest'), (900, 'GENERAL', 'General work');

INSERT INTO KWX2.GREENHOUSE (GREENHOUSE, FISCALYEAR, SHORTNAME, LONGNAME)
SELECT 1, YEAR(CURRENT DATE), 'NRG', 'North Range' FROM SYSIBM.SYSDUMMY1
UNION ALL SELECT 1, YEAR(CURRENT DATE) - 1, 'NRG', 'North Range' FROM SYSIBM.SYSDUMMY1;

INSERT INTO KWX2.VARIETY (VARIETY, FISCALYEAR, SHORTNAME, LONGNAME, FORECOLOUR, BACKCOLOUR)
WITH V(VARIETY, SHORTNAME, LONGNAME, FORECOLOUR, BACKCOLOUR) AS (VALUES
  (1, 'TOM-B', 'Beefsteak tomato', 16777215, 2237106),
  (2, 'TOM-C', 'Cherry tomato', 16777215, 3355596),
  (3, 'CUC', 'Long cucumber', 0, 5635925),
  (4, 'PEP', 'Red pepper', 16777215, 1118634)),
Y(FISCALYEAR) AS (VALUES (YEAR(CURRENT DATE)), (YEAR(CURRENT DATE) - 1))
SELECT VARIETY, FISCALYEAR, SHORTNAME, LONGNAME, FORECOLOUR, BACKCOLOUR FROM V, Y;

INSERT INTO KWX2.TEAM (TEAM, LONGNAME) VALUES (1, 'Harvest A'), (2, 'Harvest B'), (3, 'Crop care'), (4, 'Packhouse');

INSERT INTO KWX2.SHIFT (SHIFT, LONGNAME, START, FINISH, FINISH24, BREAK1, BREAK2, BREAK3, BREAK4, BREAK5,
  BREAK1DURATION, BREAK2DURATION, BREAK3DURATION, BREAK4DURATION, BREAK5DURATION) VALUES
 (1, 'Day shift', '07:00:00', '15:30:00', 0, '10:00:00', '12:00:00', NULL, NULL, NULL, 15, 30, 0, 0, 0),
 (2, 'Late shift', '14:00:00', '22:30:00', 0, '17:00:00', '19:00:00', NULL, NULL, NULL, 15, 30, 0, 0, 0);

-- Bells of terminal 101: start, breaks and end of the day shift (channel 0, ring 3 s).
INSERT INTO KWX2.SHIFTBELLS (BELLPROGRAM, STATION, SHIFT, STATUS, DESCRIPTION) VALUES (1, 101, 1, 1, 'Day shift bells');
INSERT INTO KWX2.SHIFTBELLSDETAIL (BELLPROGRAM, EVENTTYPE, OFFSETMSEC, STATE, DELAYMSEC, COMMENTS) VALUES
 (1, 0, 0, 1, 3000, 'Shift start'),
 (1, 1, 0, 1, 2000, 'Morning break'),
 (1, 2, 0, 1, 2000, 'Lunch'),
 (1, 11, 0, 1, 3000, 'Shift end');

-- The name server that finds the mail exchangers of alert addresses (a dnsmasq on the demo machine).
INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (32, 1, 0, '127.0.0.1:5353', 'Name server of the alert mail', CURRENT TIMESTAMP, 'DEMO');
