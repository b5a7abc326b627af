// Field scanning for lines of a T310 data file.
//
// Both routines take the line by reference and remove from its front what they
// have read, so successive calls walk along the line. They accept any bytes,
// never depend on the locale and run in time linear in what they remove.
#pragma once

#include <cstdint>
#include <string_view>

namespace t310 {

// Skips every byte below '0' (so a sign or a point in front is dropped), then
// takes a run of decimal digits. Returns 0 when there are no digits or their
// value exceeds 2147483647. Bytes from '0' upward that are not digits (letters,
// anything above 0x7F) stop the skip: then nothing is read and 0 returned.
std::int32_t TakeInteger(std::string_view& line);

// Skips every byte that is neither a digit nor '-', then takes a run of digits,
// '.' and '-'. The run converts when it is an optional '-' followed by at least
// one byte, with no further '-' and at most one '.' ("5." is 5.0, "-.5" is
// -0.5); otherwise the result is 0.0. A '-' before a zero value gives -0.0.
// The value is the correctly rounded double; too large a run gives an infinity
// of its sign, too small a one a zero of its sign.
double TakeReal(std::string_view& line);

namespace detail {

// TakeReal() with every value converted by the C++ library's correctly rounded
// conversion. TakeReal() takes a shortcut for the fields that allow an exact
// one and must agree with this bit for bit on every line; tests hold them
// against each other.
double TakeRealExact(std::string_view& line);

}  // namespace detail

}  // namespace t310
