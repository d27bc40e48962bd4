/*
 * Creates the window's data sources when it binds, giving each one pointers to the controls that
 * follow it, and destroys them when it unbinds. Lookups by name and list choices search these
 * sources in opening order, and the first match wins.
 */
#include "core/data/bound_window.h"

#include <utility>

namespace quorvane::data {

BoundWindow::BoundWindow(frame::Program& program, Database& database, frame::WindowDesign design,
                         std::vector<DataSourceDesign> data_sources)
    : Window(program, std::move(design)), database_(database), designs_(std::move(data_sources)) {}

void BoundWindow::Bind() {
  for (const DataSourceDesign& d : designs_) {
    std::vector<frame::TextBox*> fields;
    for (const FieldBinding& f : d.fields) fields.push_back(&text_box(f.control));
    std::vector<frame::ComboList*> lists;
    for (const ListBinding& l : d.lists) lists.push_back(&combo_list(l.control));
    sources_.push_back(
        std::make_unique<DataSource>(d, database_, numbers(), std::move(fields), std::move(lists)));
    // The source is stored before it opens, so a handler that runs during Open can already find it
    // and the earlier ones, but not those still to come.
    sources_.back()->Open();
  }
}

void BoundWindow::Unbind() { sources_.clear(); }

// A control that no source knows is ignored here, whereas bound_list raises an error for it.
void BoundWindow::ListEntryChosen(std::string_view control, int index) {
  for (auto& source : sources_) {
    if (BoundList* list = source->FindList(control)) {
      list->Choose(index);
      return;
    }
  }
}

DataSource& BoundWindow::data_source(std::string_view name) {
  for (auto& source : sources_) {
    if (source->name() == name) return *source;
  }
  NoSuchControl("data source", name);
}

BoundList& BoundWindow::bound_list(std::string_view name) {
  for (auto& source : sources_) {
    if (BoundList* list = source->FindList(name)) return *list;
  }
  NoSuchControl("bound list", name);
}

}  // namespace quorvane::data
