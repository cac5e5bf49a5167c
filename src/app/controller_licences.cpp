// The export of the open-source licence texts the program carries.
#include "app/controller_handlers.hpp"

namespace larkspan::app {

// The licence export is not part of the program yet; until it is, the command fails plainly.
Status handle(Controller&, command::ExportLicences&) { return Error("许可文本导出尚不可用"); }

}  // namespace larkspan::app
