#pragma once
// The pump fixture with the operation handlers installed, a list of three worlds on display, and a
// plan to stand for a preview's result.

#include "pump_fixture.hpp"

#include "shell/operation_handlers.hpp"
#include "shell/operation_request.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

inline records::Item listed_world(const std::string& id, const std::string& folder) {
  records::Item item;
  item.id = id;
  item.kind = records::ItemKind::World;
  item.path = std::filesystem::path("/games/.minecraft/saves") / folder;
  item.name = "Display name of " + folder;
  item.folder = folder;
  return item;
}

inline records::Plan copy_plan_of(const std::string& item_id) {
  records::Plan plan;
  plan.id = "1700000000000-42-1";
  plan.action = records::Action::Copy;
  records::Unit unit;
  unit.item_id = item_id;
  unit.source = "/games/.minecraft/saves/" + item_id;
  unit.destination = "/backup/" + item_id;
  unit.entries.push_back(records::Entry{{}, true, 0, {}, {}});
  plan.units.push_back(std::move(unit));
  return plan;
}

class OperationFixture : public PumpFixture {
 protected:
  OperationFixture() {
    install_operation_handlers(win_, HandlerParts{&win_, &state_, *sender_, cancel_, [this] { return now_; }});
    state().items = {listed_world("world:a", "Alpha"), listed_world("world:b", "Beta"),
                     listed_world("world:c", "Gamma")};
  }

  // An open dialog with a preview accepted for its current values, the box ticked.
  void reach_ready_preview() {
    win_.set_target_item_id(QStringLiteral("world:b"));
    win_.open_operation_dialog(ui::OperationAction::Copy, true);
    win_.set_operation_target_path(QStringLiteral("/backup"));
    win_.request_preview();
    auto commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    auto& request = std::get<app::command::PreviewOperation>(commands[0]).request;
    win_.set_busy(false);
    send(app::event::PreviewReady{request.fingerprint, std::make_unique<records::Plan>(copy_plan_of("world:b"))});
    tick();
    ASSERT_TRUE(win_.operation_preview_ready());
    win_.set_operation_confirmed(true);
  }

  app::SharedFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace larkspan::ui::shell
