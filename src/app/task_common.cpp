#include <exception>

#include "app/task_jobs.hpp"

namespace larkspan::app {

std::string exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string("内部错误：") + e.what();
  } catch (...) {
    return "内部错误";
  }
}

}  // namespace larkspan::app
