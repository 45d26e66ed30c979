-- The terminal status map of the site (group 30: top, left, width, height, kind, colour, font, clock or
-- text), the names of two more terminals (group 2) and the last check-ins of two of them: 102 on line
-- with a slow fan, 104 late since three days. 103 never checked in; 101 writes its own row at start-up.
INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES
 (2, 103, 2, 'TH-NORTH-103', 'Clock name', CURRENT TIMESTAMP, 'DEMO'),
 (2, 104, 3, 'TH-PACK-104', 'Clock name', CURRENT TIMESTAMP, 'DEMO'),
 (30, 1, 0, '10,10,430,40,10,5,8,"North Range"', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 2, 0, '10,484,430,40,10,5,8,Packhouse', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 3, 0, '60,0,924,0,5,4,8,0', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 4, 0, '60,462,0,500,5,4,8,0', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 5, 0, '90,30,260,40,2,0,8,101', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 6, 0, '150,30,260,40,2,0,8,103', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 7, 0, '90,504,260,40,2,0,8,102', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 8, 0, '150,504,260,40,2,0,8,104', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 9, 0, '90,300,140,40,4,0,8,"Main door"', 'Status map', CURRENT TIMESTAMP, 'DEMO'),
 (30, 10, 0, '90,774,140,40,4,0,8,"Loading bay"', 'Status map', CURRENT TIMESTAMP, 'DEMO');

INSERT INTO KWX2.TALLYHORN_LOG (LOGSTAMP, CLOCK, PARAM1, PARAM2, PARAM3, PARAM4, PARAM5, STATUS, IPADDRESS, FAN1, FAN2,
  TEMP1, TEMP2, REVISION, CPU, RAM, RAMFREE, RAMPAGE, RAMPAGEFREE, PROCESSES, NETNAME, WORKGROUP) VALUES
 (CURRENT TIMESTAMP - 2 MINUTES, 102, 'Database', 'MODE: Employee', 'FP-OK', 'Start', '5', 1, '10.20.0.102', 2650, 0,
  38.5, 47.0, '7.15 / 0000', 'AMD Ryzen 3 3200G with Radeon Vega', 4012544, 2101248, 0, 73, 142, 'TH-PACK-102', 'NRG'),
 (CURRENT TIMESTAMP - 3 DAYS, 104, 'Database', 'MODE: Employee', 'FP-NODRIVER', 'Start', '5', 1, '10.20.0.104', 3400, 0,
  36.0, 51.5, '7.15 / 0000', 'Intel(R) Celeron(R) J4125', 8024064, 5230592, 0, 412, 156, 'TH-PACK-104', 'NRG');
INSERT INTO KWX2.TALLYHORN_CURRENT SELECT * FROM KWX2.TALLYHORN_LOG WHERE CLOCK IN (102, 104);
