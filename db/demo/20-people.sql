-- Workers of North Range. 1100 is the supervisor (account MGARCIA, password 4321, menu rights below);
-- the others punch in at terminal 101. Teams: 1 and 2 harvest, 3 crop care, 4 packhouse.
INSERT INTO KWX2.EMPLOYEE (EMPLOYEE, STATUS, PRESENTATION, DEFAULTSTATION, VANTRELL_ACCOUNT, FIRSTNAME, LASTNAME,
  PASSWORD, CLOCKLANG, DEFAULTACTIVITY, DIVISION, WORKERPOSITION) VALUES
 (1100, 1, 1, '101', 'MGARCIA', 'Maria', 'Garcia', '4321', 0, 100, 1, 'Grower'),
 (1001, 1, 1, '101', NULL, 'Ana', 'Lopez', NULL, 1, 100, 1, 'Picker'),
 (1002, 1, 1, '101', NULL, 'Jose', 'Hernandez', NULL, 1, 100, 1, 'Picker'),
 (1003, 1, 1, '101', NULL, 'Lucia', 'Martinez', NULL, 1, 100, 1, 'Picker'),
 (1004, 1, 1, '101', NULL, 'Pedro', 'Ramirez', NULL, 1, 100, 1, 'Picker'),
 (1005, 1, 1, '101', NULL, 'Sofia', 'Torres', NULL, 1, 100, 1, 'Picker'),
 (1006, 1, 1, '101', NULL, 'Diego', 'Flores', NULL, 1, 100, 1, 'Picker'),
 (1007, 1, 1, '101', NULL, 'Carmen', 'Rivera', NULL, 1, 100, 1, 'Picker'),
 (1008, 1, 1, '101', NULL, 'Miguel', 'Gomez', NULL, 1, 100, 1, 'Picker'),
 (1009, 1, 1, '101', NULL, 'Elena', 'Diaz', NULL, 1, 100, 1, 'Picker'),
 (1010, 1, 1, '101', NULL, 'Javier', 'Cruz', NULL, 1, 100, 1, 'Lead picker'),
 (1011, 1, 1, '101', NULL, 'Tom', 'Becker', NULL, 0, 100, 1, 'Picker'),
 (1012, 1, 1, '101', NULL, 'Sarah', 'Mills', NULL, 0, 100, 1, 'Picker'),
 (1013, 1, 1, '101', NULL, 'Priya', 'Patel', NULL, 0, 100, 1, 'Picker'),
 (1014, 1, 1, '101', NULL, 'Daniel', 'Novak', NULL, 0, 100, 1, 'Picker'),
 (1015, 1, 1, '101', NULL, 'Grace', 'O''Brien', NULL, 0, 100, 1, 'Picker'),
 (1016, 1, 1, '101', NULL, 'Luis', 'Morales', NULL, 1, 100, 1, 'Picker'),
 (1017, 1, 1, '101', NULL, 'Rosa', 'Castillo', NULL, 1, 100, 1, 'Picker'),
 (1018, 1, 1, '101', NULL, 'Mateo', 'Ortiz', NULL, 1, 100, 1, 'Picker'),
 (1019, 1, 1, '101', NULL, 'Isabel', 'Vargas', NULL, 1, 100, 1, 'Picker'),
 (1020, 1, 1, '101', NULL, 'Andres', 'Reyes', NULL, 1, 100, 1, 'Lead picker'),
 (1021, 1, 1, '101', NULL, 'Hannah', 'Schmidt', NULL, 0, 100, 1, 'Crop worker'),
 (1022, 1, 1, '101', NULL, 'Wojciech', 'Kowalski', NULL, 0, 100, 1, 'Crop worker'),
 (1023, 1, 1, '101', NULL, 'Marta', 'Nowak', NULL, 0, 100, 1, 'Crop worker'),
 (1024, 1, 1, '101', NULL, 'Kevin', 'Tran', NULL, 0, 100, 1, 'Crop worker'),
 (1025, 1, 1, '101', NULL, 'Fatima', 'Haddad', NULL, 0, 100, 1, 'Crop worker'),
 (1026, 1, 1, '101', NULL, 'Samuel', 'Mensah', NULL, 0, 100, 1, 'Scout'),
 (1027, 1, 1, '101', NULL, 'Olga', 'Ivanova', NULL, 0, 100, 1, 'Crop worker'),
 (1028, 1, 1, '101', NULL, 'Ricardo', 'Silva', NULL, 1, 100, 1, 'Crop worker'),
 (1029, 1, 1, '101', NULL, 'Julia', 'Weber', NULL, 0, 100, 1, 'Sprayer'),
 (1030, 1, 1, '101', NULL, 'Omar', 'Aziz', NULL, 0, 100, 1, 'Lead hand'),
 (1031, 1, 1, '101', NULL, 'Linh', 'Nguyen', NULL, 0, 100, 2, 'Packer'),
 (1032, 1, 1, '101', NULL, 'Paolo', 'Rossi', NULL, 0, 100, 2, 'Packer'),
 (1033, 1, 1, '101', NULL, 'Aisha', 'Bello', NULL, 0, 100, 2, 'Packer'),
 (1034, 1, 1, '101', NULL, 'Erik', 'Larsen', NULL, 0, 100, 2, 'Forklift driver'),
 (1035, 1, 1, '101', NULL, 'Yuki', 'Tanaka', NULL, 0, 100, 2, 'Packer'),
 (1036, 0, 1, '101', NULL, 'Victor', 'Stein', NULL, 0, 100, 2, 'Packer');
UPDATE KWX2.EMPLOYEE SET LEAVESTART = CURRENT DATE - 2 DAYS, LEAVEEND = CURRENT DATE + 5 DAYS,
  LEAVEREASON = 'Annual leave' WHERE EMPLOYEE = 1019;

INSERT INTO KWX2.EMPLOYEETEAM_V_CURRENT (EMPLOYEE, TEAM)
SELECT EMPLOYEE, CASE WHEN EMPLOYEE = 1100 THEN 3 WHEN EMPLOYEE <= 1010 THEN 1 WHEN EMPLOYEE <= 1020 THEN 2
  WHEN EMPLOYEE <= 1030 THEN 3 ELSE 4 END FROM KWX2.EMPLOYEE;
INSERT INTO KWX2.EMPLOYEESHIFT_V_CURRENT (EMPLOYEE, SHIFT)
SELECT EMPLOYEE, CASE WHEN EMPLOYEE > 1030 AND EMPLOYEE < 1100 THEN 2 ELSE 1 END FROM KWX2.EMPLOYEE;
INSERT INTO KWX2.EMPLOYEEPAY_V_CURRENT (EMPLOYEE, WORKPOSTION, EMPCLASS)
SELECT EMPLOYEE, WORKERPOSITION, CASE WHEN EMPLOYEE = 1100 THEN 3 WHEN EMPLOYEE > 1025 THEN 2 ELSE 1 END FROM KWX2.EMPLOYEE;
-- Hourly rates: last year's and the current one (cut to cents by the punch insert).
INSERT INTO KWX2.EMPLOYEEPAY (EMPLOYEE, PAYROLLGROUP2, STARTDATE, PAYROLL)
SELECT EMPLOYEE, 0, CURRENT DATE - 400 DAYS, 15.25 + (EMPLOYEE % 7) * 0.35 FROM KWX2.EMPLOYEE;
INSERT INTO KWX2.EMPLOYEEPAY (EMPLOYEE, PAYROLLGROUP2, STARTDATE, PAYROLL)
SELECT EMPLOYEE, 0, CURRENT DATE - 60 DAYS, 16.29 + (EMPLOYEE % 7) * 0.35 FROM KWX2.EMPLOYEE;

INSERT INTO KWX2.CERTIFICATIONS (EMPLOYEE, CERTIFICATION, EXPIRES) VALUES
 (1034, 1, CURRENT DATE + 200 DAYS), (1030, 1, CURRENT DATE + 12 DAYS), (1030, 2, CURRENT DATE - 3 DAYS),
 (1100, 2, CURRENT DATE + 300 DAYS), (1029, 3, CURRENT DATE + 90 DAYS), (1010, 2, CURRENT DATE + 45 DAYS);

-- Supervisor rights: module 1000 rights and the menu items (module -10, the menu codes).
INSERT INTO VANTRELL.MODULEACCESS (MODULE, USERNAME, SUBMODULE) VALUES
 (1000, 'MGARCIA', 100000), (1000, 'MGARCIA', 100001), (1000, 'MGARCIA', 100002);
-- Every item of the demo menu for her account.
INSERT INTO VANTRELL.MODULEACCESS (MODULE, USERNAME, SUBMODULE)
SELECT -10, 'MGARCIA', LOOKUP FROM KWX2.LUTS WHERE GROUPTYPE = 101;
INSERT INTO VANTRELL.ACCESS (MODULE, USERNAME) VALUES (57, 'MGARCIA');

-- Activities. Type 2 are the out types; 100 is the first punch of the day.
INSERT INTO KWX2.ACTIVITY (ACTIVITY, NAME, ACTIVITYTYPE, STATUS, FINGERPRINTREQ, QUERYLOCATION, QUERYPARTIAL,
  QUERYQUANTITY, QUERYBIN, QUERYSKU, DEFAULTLOCATION, UNITS, ALTLONGNAME, RESTRICTCLOCK, QUALITY_ROLE, CATEGORY) VALUES
 (100, 'Start of day', 0, 1, 0, 0, 0, 0, 0, 0, '900', NULL, 'Inicio del día', 0, 0, 1),
 (110, 'Harvest', 1, 1, 0, 1, 1, 1, 0, 0, '900', 'Crates', 'Cosecha', 0, 0, 2),
 (120, 'Deleafing', 1, 1, 0, 1, 1, 0, 0, 0, '900', NULL, 'Deshoje', 0, 0, 2),
 (130, 'Lowering', 1, 1, 0, 1, 1, 0, 0, 0, '900', NULL, 'Bajado', 0, 0, 2),
 (140, 'Scouting', 1, 1, 0, 1, 0, 0, 0, 0, '900', NULL, 'Monitoreo', 0, 0, 3),
 (150, 'Spraying', 1, 1, 0, 1, 0, 0, 0, 0, '900', NULL, 'Fumigación', 0, 0, 3),
 (160, 'Cleaning', 1, 1, 0, 0, 0, 0, 0, 0, '900', NULL, 'Limpieza', 0, 0, 4),
 (170, 'Packing', 1, 1, 0, 0, 0, 1, 1, 1, '950', 'Cases', 'Empaque', 0, 0, 4),
 (180, 'Forklift', 1, 1, 0, 0, 0, 0, 0, 0, '950', NULL, 'Montacargas', 0, 3, 4),
 (190, 'Training', 1, 1, 0, 0, 0, 0, 0, 0, '900', NULL, 'Capacitación', 0, 0, 5),
 (200, 'Break', 2, 1, 0, 0, 0, 0, 0, 0, '900', NULL, 'Descanso', 0, 0, 9),
 (210, 'Punch Out', 2, 1, 0, 0, 0, 0, 0, 0, '900', NULL, 'Salida', 0, 0, 9);

INSERT INTO KWX2.TALLYHORNACTIVITY (CLOCK, ACTIVITY) SELECT 101, ACTIVITY FROM KWX2.ACTIVITY;

-- Location rules: harvest on terminal 101 may also be booked on the packhouse path.
INSERT INTO KWX2.ACTIVITYLOCATIONS (LOCATIONTYPE, LOCATIONKEY, ACTIVITY, QUERYLOCATION, DEFAULTLOCATION, SUB900,
  VALIDLOCATIONS, QUERYBIN, QUERYSKU) VALUES
 (1, 101, 110, 1, '900', 1, '950', 0, 0),
 (2, 1, 150, 1, '900', 1, '0', 0, 0),
 (0, 1034, 180, 0, '950', 0, '950', 0, 0);

INSERT INTO KWX2.SKILL (EMPLOYEE, ACTIVITY, SKILL)
SELECT EMPLOYEE, ACTIVITY, 1 + (EMPLOYEE + ACTIVITY) % 5 FROM KWX2.EMPLOYEE, KWX2.ACTIVITY
WHERE ACTIVITY IN (110, 120, 130);

INSERT INTO KWX2.METRICS (ACTIVITY, VARIETY, SKILL, MINTIME, MAXTIME, MINUNITS, MAXUNITS)
WITH A(ACTIVITY) AS (VALUES (110), (120), (130)), V(VARIETY) AS (VALUES (1), (2), (3), (4)),
 S(SKILL) AS (VALUES (1), (2), (3), (4), (5))
SELECT ACTIVITY, VARIETY, SKILL, 20 + SKILL * 5, 60 + SKILL * 10, 10 * SKILL, 30 * SKILL FROM A, V, S;

INSERT INTO KWX2.METRICS2 (ACTIVITY, SKILL, STARTDATE, ENDDATE, MINSPEED, MAXSPEED, MINTIME, MAXTIME)
WITH A(ACTIVITY) AS (VALUES (110), (120), (130)), S(SKILL) AS (VALUES (1), (2), (3), (4), (5))
SELECT ACTIVITY, SKILL, CURRENT DATE - 90 DAYS, CURRENT DATE + 275 DAYS, 0.5 * SKILL, 1.5 * SKILL, 20, 90 FROM A, S;

INSERT INTO KWX2.PREMIUM (EMPLOYEE, ACTIVITY, PREMIUM, ACTIVITYRATE, PCTINCREASE, EFFECTIVEDATE, EFFECTIVEENDDATE) VALUES
 (1010, 110, 1.50, 0.00, 0.00, CURRENT DATE - 30 DAYS, CURRENT DATE + 60 DAYS),
 (1029, 150, 2.25, 0.00, 5.00, CURRENT DATE - 100 DAYS, CURRENT DATE + 100 DAYS);

-- The forklift pre-use checklist (machines of VANTRELL.LUTS group 176).
INSERT INTO KWX2.CHECKLISTS (CHKID, CHKGROUP, CHKLIST, CHKQUESTION, CHKRESPONSE, SORTORDER, REFNUM, TEXTLANG1, TEXTLANG2) VALUES
 (1, 1, -1, -1, -1, 0, NULL, 'Machine checks', 'Revisión de máquinas'),
 (2, 1, 1, -1, -1, 101, 'FORK176', 'Forklift pre-use check', 'Revisión del montacargas'),
 (3, 1, 1, 1, -1, 1, NULL, 'Brakes working?', '¿Frenos funcionan?'),
 (4, 1, 1, 1, 1, 1, NULL, 'Yes', 'Sí'),
 (5, 1, 1, 1, 2, 2, NULL, 'No', 'No'),
 (6, 1, 1, 2, -1, 2, NULL, 'Horn and lights?', '¿Bocina y luces?'),
 (7, 1, 1, 2, 1, 1, NULL, 'Yes', 'Sí'),
 (8, 1, 1, 2, 2, 2, NULL, 'No', 'No'),
 (9, 1, 1, 3, -1, 3, NULL, 'Battery charge', 'Carga de batería'),
 (10, 1, 1, 3, 1, 1, NULL, 'Full', 'Llena'),
 (11, 1, 1, 3, 2, 2, NULL, 'Half', 'Media'),
 (12, 1, 1, 3, 3, 3, NULL, 'Low', 'Baja');
INSERT INTO KWX2.EMPLOYEECHECKLISTS (EMPLOYEE, CHKID) VALUES (1034, 2), (1030, 2);

INSERT INTO KWX2.MEDIAFILES (MEDIANUMBER, MEDIATITLE, MEDIAFILENAME, MEDIAFILETYPE, MODIFIED, MODIFIER, COMMENTS) VALUES
 (1, 'Safe lifting', 'Media\SafeLifting.mp4', 1, CURRENT TIMESTAMP - 20 DAYS, 'MGARCIA', 'Every new worker watches this.');

INSERT INTO KWX2.SKU (SKUNUMBER, SKUNAME, SCALE1_MIN, SCALE1_MAX, SCALE5_MIN, SCALE5_MAX, PKG_PERCASE) VALUES
 (4011, 'Beefsteak 5 kg case', 5.000, 5.400, 5.000, 5.400, 1),
 (4012, 'Cherry 12 x 250 g', 3.000, 3.200, 3.000, 3.200, 12);
INSERT INTO KWX2.SKU_DEFINITIONS (SKUNUM, SKU_NAME, ITEMNUMBER, UNITSPERPALLET, MIN_ACCEPT, MAX_ACCEPT,
  WEIGHT_THRESHOLD, MIN_TIME, MAX_TIME, TARGET_WEIGHT2, STATUS) VALUES
 (4011, 'Beefsteak 5 kg case', 1, 80, 5.000, 5.400, 1.000, 2000, 20000, 5.100, 1),
 (4012, 'Cherry 12 x 250 g', 2, 120, 3.000, 3.200, 0.500, 2000, 20000, 3.050, 1);
INSERT INTO AX.INVENTTABLE (DATAAREAID, ITEMID, ITEMNAME, RECID) VALUES
 ('NRG', '4011-05', 'Beefsteak tomato 5 kg', 1), ('NRG', '4012-12', 'Cherry tomato 12 x 250 g', 2),
 ('NRG', '9000-01', 'Packaging (not an item)', 3);

-- The picking-cart daily check: no machine is asked for (REFNUM SIMPLE). Erik Larsen (1034) has it
-- besides the forklift check, so he chooses; Linh Nguyen (1031) has only this one and goes straight
-- to its questions. Both may book the checklist activity 180 at terminal 101.
INSERT INTO KWX2.CHECKLISTS (CHKID, CHKGROUP, CHKLIST, CHKQUESTION, CHKRESPONSE, SORTORDER, REFNUM, TEXTLANG1, TEXTLANG2) VALUES
 (13, 1, 2, -1, -1, 102, 'SIMPLE', 'Picking cart daily check', 'Revisión diaria del carro'),
 (14, 1, 2, 1, -1, 1, NULL, 'Wheels and brakes', 'Ruedas y frenos'),
 (15, 1, 2, 1, 1, 1, NULL, 'Good', 'Bien'),
 (16, 1, 2, 1, 2, 2, NULL, 'Needs repair', 'Necesita reparación'),
 (17, 1, 2, 2, -1, 2, NULL, 'Tray clean?', '¿Bandeja limpia?'),
 (18, 1, 2, 2, 1, 1, NULL, 'Yes', 'Sí'),
 (19, 1, 2, 2, 2, 2, NULL, 'No', 'No');
INSERT INTO KWX2.EMPLOYEECHECKLISTS (EMPLOYEE, CHKID) VALUES (1034, 13), (1031, 13);
INSERT INTO KWX2.SKILL (EMPLOYEE, ACTIVITY, SKILL) VALUES (1034, 180, 1), (1031, 180, 1), (1030, 180, 1);
-- Every forklift booking is reported to the packhouse lead.
UPDATE KWX2.ACTIVITY SET ALERT1 = 'packhouse.lead@northrange.example' WHERE ACTIVITY = 180;

-- Activities that walk the keypad dialogue's other entries at terminal 101: a bin after a path of the
-- terminal's own range, an SKU at the packhouse, and an SKU after a general path that the terminal's
-- location rule asks for although the activity itself asks for none.
INSERT INTO KWX2.ACTIVITY (ACTIVITY, NAME, ACTIVITYTYPE, STATUS, FINGERPRINTREQ, QUERYLOCATION, QUERYPARTIAL,
  QUERYQUANTITY, QUERYBIN, QUERYSKU, DEFAULTLOCATION, UNITS, ALTLONGNAME, RESTRICTCLOCK, QUALITY_ROLE, CATEGORY) VALUES
 (172, 'Crate filling', 1, 1, 0, 1, 0, 0, 1, 0, '900', NULL, 'Llenado de cajas', 1, 0, 4),
 (174, 'Case labelling', 1, 1, 0, 0, 0, 0, 0, 1, '950', NULL, 'Etiquetado', 0, 0, 4),
 (176, 'Repacking', 1, 1, 0, 0, 0, 0, 0, 0, '950', NULL, 'Reempaque', 0, 0, 4);
INSERT INTO KWX2.TALLYHORNACTIVITY (CLOCK, ACTIVITY) VALUES (101, 172), (101, 174), (101, 176);
INSERT INTO KWX2.ACTIVITYLOCATIONS (LOCATIONTYPE, LOCATIONKEY, ACTIVITY, QUERYLOCATION, DEFAULTLOCATION, SUB900,
  VALIDLOCATIONS, QUERYBIN, QUERYSKU) VALUES
 (1, 101, 176, 1, '950', 0, NULL, 0, 1);
INSERT INTO KWX2.SKILL (EMPLOYEE, ACTIVITY, SKILL)
SELECT EMPLOYEE, ACTIVITY, 1 FROM KWX2.EMPLOYEE, KWX2.ACTIVITY
WHERE ACTIVITY IN (172, 174, 176) AND EMPLOYEE < 1100;
INSERT INTO AX.INVENTTABLE (DATAAREAID, ITEMID, ITEMNAME, RECID) VALUES
 ('NRG', '4020-01', 'Long cucumber single', 4), ('NRG', '4020-02', 'Long cucumber 12 pack', 5),
 ('NRG', '4020-03', 'Long cucumber 16 pack', 6), ('NRG', '4020-04', 'Mini cucumber 6 pack', 7);
