#pragma once

namespace ostrevy {

// A member of the window set that holds nothing and plays no part.
class TMomConvForm {
 public:
  void FormCreate() {}
};

}  // namespace ostrevy
