// The optimiser's one exception type: a message, nothing else.
#pragma once

#include <exception>
#include <string>

namespace qel {

class exception : public std::exception {
 public:
  explicit exception(std::string message) : message_(std::move(message)) {}
  exception(const exception&) = default;
  ~exception() override = default;
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace qel
