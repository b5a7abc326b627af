// A small source file and what a run on it gives, worked out by hand: the
// corrected file and the echo under the C locale's settings with no UTC
// offset and "." as system decimal separator.
#pragma once

#include <string>
#include <vector>

#include "corrected_lines.h"

namespace t310::test {

// A small source file with both line-end kinds, a lone CR, a partial rep
// line, non-sample data lines and no break after the last line. The data
// close two reps on the left and one on the right (traced below).
inline const char* const kSource =
    "Key Number,77,Test\r\n"
    "Header\r two\r\n"
    "Header three\n"
    "Header four\r\n"
    "Rep #, columns\r\n"
    "1, 500.0, 120.5, 0.5, 0.25, 1.2, 0.8, 800, 700, 1608336000.25, 1608336001.5, "
    "0,0,0,0,0,0,0,0,0,0, 1500.5, 1400.25, 0.35, 0.45\r\n"
    "2, 610.0, 9999.9, 0.45, 7.5, 1.1, -3.25, 780, 12, 1608336002.125, 1608336003.75, "
    "1,2,3,4,5,6,7,8,9,10, 1450.25, 1.05, 0.3, 0.5\r\n"
    "\r\n"
    "DateTime, Left Force, and so on\r\n"
    "1608336000.00, 100, 0.000, 0.00, 0.0, 100, 0.000, 0.00, 0.0, 0.10, 0.20\r\n"
    "1608336000.01, 200, 0.100, 1.00, 200.0, 150, 0.050, 0.50, 75.0, 1.5, -1.5\r\n"
    "1608336000.02, 300, 0.200, 1.50, 450.0, 300, 0.200, 1.20, 360.0\r\n"
    "123456.7, 1, 0.9, 1, 1, 1, 0.9\r\n"
    "1608336000.04, 250, 0.150, -0.50, -125.0, 280, 0.030, 0.10, 28.0, 0.5, 0.5\r\n"
    "\r\n"
    "1608336000.06, 90.5, 0.300, 2.25, 203.6, 100, 0.300, 1.00, 100.0, 0, 0";

// Slots: s0..s6; s3 ("123456.7": first '.' at character 7) and s5 (empty)
// are zero records.
// Left positions 0, .1, .2, 0, .15, 0, .3 with powers 0, 200, 450, 0, -125, 0,
// 203.6: s1 rises (rep open), s3 falls .2 below the anchor and closes rep 1
// with s2 (450); s4 rises .15 and opens rep 2, s5 closes it with no sample of
// power above 0, so entry 2 is the zero record at time 0.0001; s6 opens a
// third rep that never closes.
// Right positions 0, .05, .2, 0, .03, 0, .3 with powers 0, 75, 360, 0, 28, 0,
// 100: s3 closes rep 1 with s2 (360); s4 stays inside the band (0.03 <= 0.039)
// so nothing opens; s6 opens a rep that never closes. The right side's entry 2
// keeps what rep line 2 put there.
inline const std::string kExpectedCorrected =
    "Key Number,77,Test\r\n"
    "Header two\r\n"
    "Header three\r\n"
    "\r\n" +
    kRepTableLine +
    "1, 450.0, 360.0, 0.2000, 0.2000, 1.5000, 1.2000, 300.000, 300.000, 1608336000.020, "
    "1608336000.020,  0.0,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000, "
    "1500.5, 1400.3, 0.35, 0.45\r\n"
    "2,  0.0, 9999.9, 0.0000, 7.5000, 0.0000, -3.2500, 0.000, 12.000,   0.000, 1608336003.750,  "
    "0.0,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000, 1450.3,    1.1, "
    "0.30, 0.50\r\n"
    "\r\n" +
    kSampleTableLine +
    "1608336000.0000, 100.000, 0.0000, 0.0000, 0.0, 100.000, 0.0000, 0.0000, 0.0, 0.10, 0.20\r\n"
    "1608336000.0100, 200.000, 0.1000, 1.0000, 200.0, 150.000, 0.0500, 0.5000, 75.0, 1.50, "
    "-1.50\r\n"
    "1608336000.0200, 300.000, 0.2000, 1.5000, 450.0, 300.000, 0.2000, 1.2000, 360.0, 0.00, "
    "0.00\r\n" +
    kZeroRow +
    "1608336000.0400, 250.000, 0.1500, -0.5000, -125.0, 280.000, 0.0300, 0.1000, 28.0, 0.50, "
    "0.50\r\n" +
    kZeroRow +
    "1608336000.0600, 90.500, 0.3000, 2.2500, 203.6, 100.000, 0.3000, 1.0000, 100.0, 0.00, "
    "0.00\r\n";

inline const char* const kEcho1 =
    "1, 500.0, 120.5, 0.5000, 0.2500, 1.200, 0.800, 800.00, 700.00, 12/19/20 0:00:00.250, "
    "12/19/20 0:00:01.500, 1500.5, 1400.3, 0.35, 0.45";
inline const char* const kEcho2 =
    "2, 610.0, 9999.9, 0.4500, 7.5000, 1.100, -3.250, 780.00, 12.00, 12/19/20 0:00:02.125, "
    "12/19/20 0:00:03.750, 1450.3,    1.1, 0.30, 0.50";

// Every line the text box receives for kSource, in order.
inline const std::vector<std::string> kEchoLines = {
    "Key Number,77,Test",
    "Header two",
    "Header three",
    "Header four",
    kEcho1,
    kEcho2,
    "1608336000.00, 100, 0.000, 0.00, 0.0, 100, 0.000, 0.00, 0.0, 0.10, 0.20",
    "1608336000.01, 200, 0.100, 1.00, 200.0, 150, 0.050, 0.50, 75.0, 1.5, -1.5",
    "1608336000.02, 300, 0.200, 1.50, 450.0, 300, 0.200, 1.20, 360.0",
    "123456.7, 1, 0.9, 1, 1, 1, 0.9",
    "1608336000.04, 250, 0.150, -0.50, -125.0, 280, 0.030, 0.10, 28.0, 0.5, 0.5",
    "",
    "1608336000.06, 90.5, 0.300, 2.25, 203.6, 100, 0.300, 1.00, 100.0, 0, 0",
    "Done",
};

}  // namespace t310::test
