// The export of the open-source licence texts the program carries.
#include "app/controller_handlers.hpp"
#include "app/licence_export.hpp"

namespace larkspan::app {

Status handle(Controller& c, command::ExportLicences&) {
  auto data_dir = require_data_dir(c);
  if (!data_dir.ok()) return data_dir.error();
  auto file = licences::export_notices(data_dir.value());
  if (!file.ok()) return file.error();
  if (Status shown = c.desktop->reveal(file.value()); !shown.ok()) return shown;
  c.send(event::Status{"已导出许可文件，请在资源管理器中双击查看"});
  return {};
}

}  // namespace larkspan::app
