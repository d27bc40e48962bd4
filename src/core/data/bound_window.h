// A window whose controls are bound to the database: the frame's window plus its data sources,
// which open while it loads (the frame's Bind hook) and go when it unloads.
//
// How a window is written (the agreement window is the model):
//
//   class AgreementWindow : public data::BoundWindow {
//    public:
//     AgreementWindow(frame::Program& program, data::Database& database)
//         : BoundWindow(program, database, AgreementDesign(),
//                       {{"ADOAgree", "CKSUM", {{"AgreeText", "UserAgree"}}, {}}}) {
//       OnClick("AgreeBtn", [this](int) { AgreeBtn_Click(); });
//       OnClick("DisagreeBtn", [this](int) { DisagreeBtn_Click(); });
//     }
//    protected:
//     void Form_Load() override { AgreeSet = &data_source("ADOAgree").Recordset(); ... }
//     void ClearVariables() override { AgreeSet = nullptr; }
//    private:
//     void AgreeBtn_Click();
//     data::Recordset* AgreeSet = nullptr;  // window-level variable
//   };
//
// The design has a kDataSource row per data source (its navigation bar); the data sources'
// designs say which table each opens and which controls follow it. core/program/quorvane.cc
// registers each class with the Program by a factory that hands it the run's database.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/data/bound_list.h"
#include "core/data/data_source.h"
#include "core/data/database.h"
#include "core/frame/program.h"
#include "core/frame/window.h"

namespace quorvane::data {

class BoundWindow : public frame::Window {
 protected:
  // `data_sources`: one entry per kDataSource row of `design`, opened in this order from
  // `database`, which must outlive the window.
  BoundWindow(frame::Program& program, Database& database, frame::WindowDesign design,
              std::vector<DataSourceDesign> data_sources);

  // The loaded window's data sources by name, and the bound list whose control is `name`
  // (ChatSelecter). Using one while the window is not loaded, or a name the design lacks,
  // raises kPlatformCallFailed, as for any control.
  DataSource& data_source(std::string_view name);
  BoundList& bound_list(std::string_view name);

 private:
  void Bind() final;
  void Unbind() final;
  void ListEntryChosen(std::string_view control, int index) final;

  Database& database_;
  std::vector<DataSourceDesign> designs_;
  std::vector<std::unique_ptr<DataSource>> sources_;  // while loaded, in opening order
};

}  // namespace quorvane::data
