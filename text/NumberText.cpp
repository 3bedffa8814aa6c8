#include "text/NumberText.h"

namespace ostrevy {

extended ParseReal(std::string_view, bool& ok) { ok = false; return 0; }
std::string FormatFixed(extended, int, int) { return {}; }
std::string FormatInteger(std::int32_t value, int) { return std::to_string(value); }

}  // namespace ostrevy
