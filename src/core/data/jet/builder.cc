// Lays out a new Jet 4.0 file with what an empty Access 2000 file holds (learnt from an
// Access-made one; the forms are in builder_format.h): the catalog's rows for Access's
// containers, MSysDb with the properties that say Access 2000, the SummaryInfo and UserDefined
// documents, the system tables MSysACEs (the default workgroup's rights on every object),
// MSysQueries, MSysRelationships and MSysAccessObjects, each with Access's indexes, owners on
// every catalog row. The order of pages:
//   0 header, 1 global free-page map, 2 MSysObjects TDEF, 3-5 the TDEFs of MSysACEs,
//   MSysQueries and MSysRelationships (as in a new Access file), 6 MSysAccessObjects' TDEF,
//   every user table's TDEF, the catalog's data pages, each table's data and LVAL pages
//   (interleaved as rows need them), the ACE rows, then each index's tree (its leaves in key
//   order, then each node level up to the root), and last the pages that hold the usage maps
//   (and any 0x05 bitmap pages they refer to).

#include "core/data/jet/builder.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "core/data/jet/builder_parts.h"

namespace quorvane::jet {
namespace {

using build::AppendU16;
using build::AppendU32;
using build::AppendUcs2Name;
using build::BuildIndex;
using build::CatalogLayout;
using build::CheckSize;
using build::CheckTables;
using build::Image;
using build::IndexLayout;
using build::LastPage;
using build::OtherSystemTables;
using build::RowPacker;
using build::TableLayout;
using build::TdefBuffer;
using build::TdefPageCount;
using build::UsageMapRow;
using build::WriteGlobalMap;
using build::WriteHeader;
using build::WriteRows;
using build::WriteTdef;

// ---- The catalog ------------------------------------------------------------------------------

Bytes SidBytes(build::Sid sid) {
  auto of = [](const auto& a) { return Bytes(std::begin(a), std::end(a)); };
  switch (sid) {
    case build::Sid::kEngine:
      return of(build::kSidEngine);
    case build::Sid::kAdmin:
      return of(build::kSidAdmin);
    case build::Sid::kUsers:
      return of(build::kSidUsers);
    case build::Sid::kCreator:
      return of(build::kSidCreator);
    case build::Sid::kAdmins:
      return of(build::kSidAdmins);
  }
  return {};
}

std::vector<Value> CatalogRow(int32_t id, int32_t parent, const std::string& name, int16_t type,
                              int32_t flags, double date, build::Sid owner,
                              Value properties = Null{}) {
  std::vector<Value> row(17, Null{});
  row[0] = int64_t{id};
  row[1] = int64_t{parent};
  row[2] = name;
  row[3] = int64_t{type};
  row[4] = DateTime{date};
  row[5] = DateTime{date};
  row[6] = SidBytes(owner);
  row[7] = int64_t{flags};
  row[14] = std::move(properties);
  return row;
}

// One property of an object's LvProp blob: its type is a column type code, its value stored
// as that column type stores it.
struct Property {
  const char* name;
  ColumnType type;
  Bytes value;
};

Bytes TextProperty(std::string_view text) {
  std::u16string units;
  Utf8ToUtf16(text, Utf8::kStrict, &units);
  Bytes b;
  for (char16_t u : units) AppendU16(&b, u);
  return b;
}

// The LvProp blob (layout in builder_format.h) of an object with these properties.
Bytes PropertyBlob(std::span<const Property> properties) {
  Bytes names;
  for (const auto& p : properties) {
    std::u16string name;
    Utf8ToUtf16(p.name, Utf8::kStrict, &name);
    AppendUcs2Name(&names, name);
  }
  Bytes block;
  AppendU32(&block, 6);
  AppendU16(&block, 0);
  for (size_t i = 0; i < properties.size(); ++i) {
    const Property& p = properties[i];
    AppendU16(&block, static_cast<uint32_t>(8 + p.value.size()));
    block.push_back(0);
    block.push_back(static_cast<uint8_t>(p.type));
    AppendU16(&block, static_cast<uint32_t>(i));
    AppendU16(&block, static_cast<uint32_t>(p.value.size()));
    block.insert(block.end(), p.value.begin(), p.value.end());
  }
  Bytes b(std::begin(build::kPropertyMagic), std::end(build::kPropertyMagic));
  AppendU32(&b, static_cast<uint32_t>(6 + names.size()));
  AppendU16(&b, build::kPropertyNames);
  b.insert(b.end(), names.begin(), names.end());
  AppendU32(&b, static_cast<uint32_t>(6 + block.size()));
  AppendU16(&b, build::kPropertyObject);
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

Bytes LongBytes(int32_t v) {
  Bytes b;
  AppendU32(&b, static_cast<uint32_t>(v));
  return b;
}

}  // namespace

Status BuildDatabaseImage(std::span<const TableSpec> specs, const BuildOptions& options,
                          std::vector<uint8_t>* out) {
  std::vector<TableLayout> tables;
  if (Status s = CheckTables(specs, options, &tables); !s.ok()) return s;
  TableLayout catalog = CatalogLayout();

  Image image;
  image.AddPage();  // header
  image.AddPage();  // global map
  catalog.tdef_page = image.AddPage();
  std::vector<TableLayout> system_tables = OtherSystemTables();
  for (auto& t : system_tables) t.tdef_page = image.AddPage();
  for (auto& t : tables) {
    t.tdef_page_count = TdefPageCount(TdefBuffer(t).size());
    t.tdef_page = image.AddPage();
    for (uint32_t k = 1; k < t.tdef_page_count; ++k) image.AddPage();
  }

  // The catalog lists what an Access-made file lists, in Access's order (the Tables,
  // Databases and Relationships containers, MSysDb, the system tables, Access's own containers,
  // the two property documents, MSysAccessObjects), then the user tables in the order given,
  // which is the order readers list them in. The engine owns the system objects, the Admin
  // user everything else.
  using build::Sid;
  const double date = options.creation_date;
  const Property kDatabaseProperties[] = {
      {"AccessVersion", ColumnType::kText, TextProperty(build::kAccessVersion2000)},
      {"Build", ColumnType::kLong, LongBytes(build::kAccessBuild2000)},
  };
  const Property kSummaryProperties[] = {
      {"Title", ColumnType::kText, TextProperty(options.title)},
      {"Author", ColumnType::kText, TextProperty(options.author)},
      {"Company", ColumnType::kText, TextProperty(options.company)},
  };
  const Property kUserDefinedProperties[] = {{"ReplicateProject", ColumnType::kBoolean, {1}}};
  std::vector<std::vector<Value>> catalog_rows = {
      CatalogRow(build::kIdTables, build::kIdRoot, "Tables", build::kTypeContainer,
                 build::kFlagsSystem, date, Sid::kEngine),
      CatalogRow(build::kIdDatabases, build::kIdRoot, "Databases", build::kTypeContainer,
                 build::kFlagsSystem, date, Sid::kEngine),
      CatalogRow(build::kIdRelationships, build::kIdRoot, "Relationships", build::kTypeContainer,
                 build::kFlagsSystem, date, Sid::kEngine),
      CatalogRow(build::kIdMSysDb, build::kIdDatabases, "MSysDb", build::kTypeDatabase,
                 build::kFlagsSystem, date, Sid::kAdmin, PropertyBlob(kDatabaseProperties)),
      CatalogRow(static_cast<int32_t>(kCatalogDefinitionPage), build::kIdTables, "MSysObjects",
                 build::kTypeTable, build::kFlagsSystem, date, Sid::kEngine),
  };
  const TableLayout& access_objects = system_tables.back();
  for (const auto& t : system_tables) {
    if (&t == &access_objects) continue;
    catalog_rows.push_back(CatalogRow(static_cast<int32_t>(t.tdef_page), build::kIdTables, t.name,
                                      build::kTypeTable, build::kFlagsSystem, date, Sid::kEngine));
  }
  for (size_t i = 0; i < std::size(build::kAccessContainers); ++i) {
    catalog_rows.push_back(CatalogRow(build::kIdFirstAccessObject + static_cast<int32_t>(i),
                                      build::kIdRoot, build::kAccessContainers[i],
                                      build::kTypeContainer, 0, date, Sid::kAdmin));
  }
  catalog_rows.push_back(CatalogRow(build::kIdSummaryInfo, build::kIdDatabases, "SummaryInfo",
                                    build::kTypeDocument, 0, date, Sid::kAdmin,
                                    PropertyBlob(kSummaryProperties)));
  catalog_rows.push_back(CatalogRow(build::kIdUserDefined, build::kIdDatabases, "UserDefined",
                                    build::kTypeDocument, 0, date, Sid::kAdmin,
                                    PropertyBlob(kUserDefinedProperties)));
  catalog_rows.push_back(CatalogRow(static_cast<int32_t>(access_objects.tdef_page),
                                    build::kIdTables, access_objects.name, build::kTypeTable,
                                    build::kFlagsAccessObjects, date, Sid::kAdmin));
  for (const auto& t : tables) {
    catalog_rows.push_back(CatalogRow(static_cast<int32_t>(t.tdef_page), build::kIdTables, t.name,
                                      build::kTypeTable, 0, date, Sid::kAdmin));
  }

  // MSysACEs: the rights of a new Access file, then each user table's.
  auto object_id = [&](build::AceObject o) -> int32_t {
    using build::AceObject;
    switch (o) {
      case AceObject::kDatabases:
        return build::kIdDatabases;
      case AceObject::kRelationships:
        return build::kIdRelationships;
      case AceObject::kTables:
        return build::kIdTables;
      case AceObject::kMSysDb:
        return build::kIdMSysDb;
      case AceObject::kSummaryInfo:
        return build::kIdSummaryInfo;
      case AceObject::kUserDefined:
        return build::kIdUserDefined;
      case AceObject::kAccessObjects:
        return static_cast<int32_t>(access_objects.tdef_page);
      case AceObject::kMSysObjects:
        return static_cast<int32_t>(kCatalogDefinitionPage);
      case AceObject::kMSysACEs:
        return static_cast<int32_t>(system_tables[0].tdef_page);
      case AceObject::kMSysQueries:
        return static_cast<int32_t>(system_tables[1].tdef_page);
      case AceObject::kMSysRelationships:
        return static_cast<int32_t>(system_tables[2].tdef_page);
      default:  // Access's containers, in kAccessContainers order
        return build::kIdFirstAccessObject + static_cast<int32_t>(o);
    }
  };
  std::vector<std::vector<Value>> ace_rows;
  auto add_ace = [&](int32_t id, Sid sid, int32_t acm, bool inheritable) {
    ace_rows.push_back({int64_t{id}, SidBytes(sid), int64_t{acm}, inheritable});
  };
  for (const auto& a : build::kSystemAces) {
    add_ace(object_id(a.object), a.sid, a.acm, a.inheritable);
  }
  for (const auto& t : tables) {
    for (Sid sid : build::kTableAceSids) {
      add_ace(static_cast<int32_t>(t.tdef_page), sid, build::kAcmTable, false);
    }
  }
  catalog.tdef_page_count = 1;
  if (Status s = WriteRows(catalog, catalog_rows, &image); !s.ok()) return s;
  for (auto& t : tables) {
    if (Status s = WriteRows(t, *t.rows, &image); !s.ok()) return s;
    if (Status s = CheckSize(image); !s.ok()) return s;
  }
  for (auto& t : system_tables) {
    const bool aces = &t == &system_tables.front();
    if (Status s =
            WriteRows(t, aces ? std::span(ace_rows) : std::span<std::vector<Value>>(), &image);
        !s.ok()) {
      return s;
    }
  }

  // Index trees, once every row has its place.
  {
    std::vector<std::pair<TableLayout*, std::span<const std::vector<Value>>>> indexed = {
        {&catalog, catalog_rows}, {&system_tables[0], ace_rows}};
    for (size_t i = 1; i < system_tables.size(); ++i) indexed.push_back({&system_tables[i], {}});
    for (auto& t : tables) indexed.push_back({&t, *t.rows});
    for (auto& [t, rows] : indexed) {
      for (IndexLayout& x : t->indexes) {
        if (Status s = BuildIndex(*t, rows, &x, &image); !s.ok()) return s;
      }
      if (Status s = CheckSize(image); !s.ok()) return s;
    }
  }

  // Usage maps last, so that every page they list already has its number.
  RowPacker maps(&image, 0);
  auto place_maps = [&](const std::vector<uint32_t>& pages, uint32_t* owned, uint32_t* free) {
    *owned = maps.Place(UsageMapRow(pages, &image)).pointer;
    *free = maps.Place(UsageMapRow(LastPage(pages), &image)).pointer;
  };
  std::vector<TableLayout*> all = {&catalog};
  for (auto& t : system_tables) all.push_back(&t);
  for (auto& t : tables) all.push_back(&t);
  for (TableLayout* t : all) {
    place_maps(t->data_pages, &t->owned_map, &t->free_map);
    for (auto& c : t->columns) {
      if (c.long_value) place_maps(c.lval_pages, &c.owned_map, &c.free_map);
    }
    for (auto& x : t->indexes) x.owned_map = maps.Place(UsageMapRow(x.pages, &image)).pointer;
  }
  WriteTdef(catalog, &image);
  for (const auto& t : system_tables) WriteTdef(t, &image);
  for (const auto& t : tables) WriteTdef(t, &image);
  if (Status s = WriteGlobalMap(&image); !s.ok()) return s;
  WriteHeader(options.creation_date, image.Page(0));
  *out = std::move(image.bytes());
  return Status::Ok();
}

namespace {

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Renames `temp` over `target` under the lock the in-place write takes on the file it
// replaces: a write then never falls between another one's check and its byte, and never lands
// in a file already renamed away, where it would be lost while reported stored. The writer
// that waited sees the file replaced and refuses.
Status ReplaceLocked(const std::string& temp, const std::string& target, Env& env,
                     std::chrono::milliseconds lock_wait) {
  // Another create may rename its file over ours between our open and our lock; then the lock
  // is on a file no longer there, and the one now there is locked instead.
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::unique_ptr<File> old;
    if (!env.OpenForWrite(target, &old).ok()) {
      // No file there, or one no writer can open for writing either: nothing to wait for.
      return env.Rename(temp, target);
    }
    if (Status s = old->LockExclusive(lock_wait); !s.ok()) return s;
    bool same = false;
    if (Status s = old->IsAt(target, &same); !s.ok()) return s;
    if (same) return env.Rename(temp, target);  // the lock goes with `old`, after the rename
  }
  return Status::Busy("another program keeps replacing " + target);
}

}  // namespace

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Env& env,
                           std::chrono::milliseconds lock_wait) {
  // A symbolic link stays, and the file it leads to is replaced: the program and accept follow
  // the link, so a link replaced by a file would leave them on the old database.
  std::string target;
  Status s = env.ResolveLink(path, &target);
  const std::string context =
      "cannot create " + path +
      (target.empty() || target == path ? "" : " (the link's target " + target + ")");
  if (!s.ok()) return s.WithContext(context);
  const std::string folder = Folder(target);
  const std::string base = target.substr(target.find_last_of('/') + 1);
  std::random_device entropy;
  std::string temp;
  std::unique_ptr<File> file;
  // A unique name in the same folder (so the rename stays on one file system); CreateNew
  // refuses an existing name, so a clash with another writer only costs a retry.
  for (int attempt = 0; attempt < 4; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".%08x%08x.tmp", entropy(), entropy());
    temp = folder + "/." + base + suffix;
    s = env.CreateNew(temp, &file);
    if (s.ok()) break;
  }
  if (!s.ok()) return s.WithContext(context);
  constexpr size_t kChunk = size_t{1} << 20;
  for (size_t at = 0; at < bytes.size() && s.ok(); at += kChunk) {
    s = file->WriteAt(at, bytes.subspan(at, std::min(kChunk, bytes.size() - at)));
  }
  if (s.ok()) s = file->Sync();
  file.reset();
  if (s.ok()) s = ReplaceLocked(temp, target, env, lock_wait);
  if (!s.ok()) {
    (void)env.Remove(temp);
    return s.WithContext(context);
  }
  return env.SyncDirectory(folder).WithContext(context);
}

Status BuildDatabase(const std::string& path, std::span<const TableSpec> tables,
                     const BuildOptions& options, Env& env) {
  std::vector<uint8_t> image;
  if (Status s = BuildDatabaseImage(tables, options, &image); !s.ok()) {
    return s.WithContext("cannot create " + path);
  }
  return WriteFileAtomically(path, image, env);
}

double CurrentAccessDate() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

Status CreateDatabase(const std::string& path, std::span<const TableSpec> tables, Env& env) {
  BuildOptions options;
  options.creation_date = CurrentAccessDate();
  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) {
    stem.resize(dot);
  }
  if (!stem.empty()) options.title = stem;
  return BuildDatabase(path, tables, options, env);
}

}  // namespace quorvane::jet
