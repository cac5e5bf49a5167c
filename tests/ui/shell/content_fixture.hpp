/*
 * Gives tests of the content list a window whose handlers are installed but whose controller side
 * is played by the test. show_list sends an ItemList event and ticks, so rows reach the window
 * through the pump. What the handlers ask for in return is read back from channels, and image
 * requests have one of their own whose receiving end stays here. A test can therefore leave that
 * channel full or empty it with image_requests().
 */
#pragma once
// The pump fixture with the content page's handlers installed, a bounded image-request channel the
// test reads, and small builders of listed items.

#include "pump_fixture.hpp"

#include "shell/content_handlers.hpp"
#include "shell/frame_handlers.hpp"
#include "window/content_rows_model.hpp"

namespace larkspan::ui::shell {

// The id is the kind's index text, a colon and the path, so Mod and "m" give mod:/games/m. Tests
// spell these ids out, so both must change together.
inline records::Item listed_item(records::ItemKind kind, const std::string& name) {
  records::Item item;
  item.kind = kind;
  item.id = std::string(records::item_kind_index_text(kind)) + ":/games/" + name;
  item.name = name;
  item.folder = name;
  item.path = std::filesystem::path("/games") / name;
  item.root = "/games";
  item.ownership = "共享目录";
  item.metadata_status = "已读取";
  return item;
}

class ContentFixture : public PumpFixture {
 protected:
  explicit ContentFixture(std::size_t image_capacity = app::kImageRequestCapacity) {
    auto [requests, receiver] = platform::make_channel<app::ImageRequest>(image_capacity);
    image_receiver_.emplace(std::move(receiver));
    image_requests_.emplace(std::move(requests));
    const HandlerParts parts{
        &win_, &state_, *sender_, cancel_, [this] { return now_; }, make_icon_cache(image_requests_)};
    install_frame_handlers(win_, parts);
    install_content_handlers(win_, parts);
    // The action of each operation dialog that opens.
    QObject::connect(&win_, &MainWindow::operation_dialog_open_changed, [this] {
      // The signal also fires when a dialog closes, so only the change to open is recorded.
      if (win_.operation_dialog_open()) dialogs_.push_back(win_.operation_action());
    });
  }

  // Applies a list as the answer to the query last sent.
  void show_list(std::vector<records::Item> items, std::vector<records::Item> instances = {}) {
    app::event::ItemList list;
    list.items = std::move(items);
    list.instance_items = std::move(instances);
    // Read at the time of the call, so a list shown after a new query carries that query's
    // generation. The event has no effect until the tick below.
    list.generation = state().query_generation;
    send(std::move(list));
    tick();
  }

  ContentRowsModel& rows() {
    auto* model = qobject_cast<ContentRowsModel*>(win_.item_rows());
    EXPECT_NE(model, nullptr);
    return *model;
  }

  std::vector<std::string> row_ids() {
    std::vector<std::string> ids;
    for (int i = 0; i < rows().size(); ++i) ids.push_back(rows().row(i)->id.toStdString());
    return ids;
  }

  std::vector<app::ImageRequest> image_requests() { return testing::take_waiting(*image_receiver_); }

  app::SharedFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::optional<platform::Receiver<app::ImageRequest>> image_receiver_;
  std::optional<platform::Sender<app::ImageRequest>> image_requests_;
  std::vector<int> dialogs_;
};

}  // namespace larkspan::ui::shell
