// The module as the shell sees it: exactly its exported names, the four classes built through
// its creation functions with their version checks, parents, metaclasses, data, new methods
// and overrides, and the class data records.
#include "platform/dos_calls.h"
#include "platform/shell_desktop.h"
#include "platform/som.h"
#include "platform/wpfolder.h"
#include "platform/wptransient.h"
#include "tests/wps/qrx_core_support.h"
#include "tests/wps/qrx_ui_desk.h"
#include "wps/qrxfold.h"
#include "wps/qrxicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using namespace qrxcore;
using NewClass = SOMClass* (*)(integer4, integer4);

TEST(QrxModule, ExportsExactlyItsClassesAndItsEntry) {
  std::string output;
  ASSERT_EQ(runProgram({"/usr/bin/nm", "-D", "--defined-only", QRX_MODULE_FILE}, &output), 0)
      << output;
  std::set<std::string> names;
  std::istringstream lines(output);
  std::string address, kind, name;
  while (lines >> address >> kind >> name) names.insert(name);
  const std::set<std::string> expected = {"QRXTransIconCClassData",
                                          "M_QRXTransIconNewClass",
                                          "M_QRXTransIconClassData",
                                          "M_QRXTransIconCClassData",
                                          "QRXFolderNewClass",
                                          "QRXFolderClassData",
                                          "QRXFolderCClassData",
                                          "M_QRXFolderNewClass",
                                          "QRXTransIconClassData",
                                          "M_QRXFolderCClassData",
                                          "M_QRXFolderClassData",
                                          "QRXTransIconNewClass",
                                          "_DLL_InitTerm"};
  EXPECT_EQ(names, expected);
}

// Captures what the object model prints and the errors reported to it.
class ObjectModelReports {
 public:
  ObjectModelReports() {
    savedOut_ = SOMOutCharRoutine;
    savedError_ = SOMError;
    current_ = this;
    SOMOutCharRoutine = [](char c) {
      current_->printed += c;
      return 1;
    };
    SOMError = [](int code, const char* unit, int) { current_->errors.push_back({code, unit}); };
  }
  ~ObjectModelReports() {
    SOMOutCharRoutine = savedOut_;
    SOMError = savedError_;
    current_ = nullptr;
  }
  std::string printed;
  std::vector<std::pair<int, std::string>> errors;

 private:
  static inline ObjectModelReports* current_ = nullptr;
  somTP_SOMOutCharRoutine* savedOut_;
  somTP_SOMError* savedError_;
};

TEST(QrxModule, CreationFunctionsCheckTheVersionAndAnswerTheSameClass) {
  qrxui::desk();
  const struct {
    const char* function;
    const char* unit;
  } functions[] = {{"QRXTransIconNewClass", "qrxicon"},
                   {"M_QRXTransIconNewClass", "qrxicon"},
                   {"QRXFolderNewClass", "qrxfold"},
                   {"M_QRXFolderNewClass", "qrxfold"}};
  const struct {
    integer4 major, minor;
    bool accepted;
  } versions[] = {{0, 0, true},  {1, 0, true},  {1, 2, true},  {0, 2, true},  {1, -1, true},
                  {2, 0, false}, {1, 3, false}, {0, 3, false}, {-1, 0, false}};
  for (const auto& f : functions) {
    const auto create = reinterpret_cast<NewClass>(moduleExport(f.function));
    SOMClass* cls = create(0, 0);
    ASSERT_NE(cls, nullptr) << f.function;
    for (const auto& v : versions) {
      SCOPED_TRACE(std::string(f.function) + " " + std::to_string(v.major) + "." +
                   std::to_string(v.minor));
      ObjectModelReports reports;
      EXPECT_EQ(create(v.major, v.minor), cls);
      if (v.accepted) {
        EXPECT_EQ(reports.printed, "");
        EXPECT_TRUE(reports.errors.empty());
      } else {
        EXPECT_EQ(reports.printed, std::string(f.function) + ": Error, bad version numbers.\n");
        ASSERT_EQ(reports.errors.size(), 1u);
        EXPECT_EQ(reports.errors[0].first, 20079);
        EXPECT_EQ(reports.errors[0].second, f.unit);
      }
    }
  }
}

struct ClassShape {
  const char* name;
  const char* parent;
  const char* metaclass;
  std::size_t ownData;
};

TEST(QrxModule, ClassesHaveTheirParentsMetaclassesDataAndClassData) {
  qrxui::desk();
  const auto* iconData = moduleExportAs<QRXTransIconClassDataStructure>("QRXTransIconClassData");
  const auto* iconCData = moduleExportAs<QRXTransIconCClassDataStructure>("QRXTransIconCClassData");
  const auto* iconMeta =
      moduleExportAs<M_QRXTransIconClassDataStructure>("M_QRXTransIconClassData");
  const auto* iconMetaC =
      moduleExportAs<M_QRXTransIconCClassDataStructure>("M_QRXTransIconCClassData");
  const auto* folderData = moduleExportAs<QRXFolderClassDataStructure>("QRXFolderClassData");
  const auto* folderCData = moduleExportAs<QRXFolderCClassDataStructure>("QRXFolderCClassData");
  const auto* folderMeta = moduleExportAs<M_QRXFolderClassDataStructure>("M_QRXFolderClassData");
  const auto* folderMetaC = moduleExportAs<M_QRXFolderCClassDataStructure>("M_QRXFolderCClassData");

  const struct {
    SOMClass* cls;
    ClassShape shape;
    somMethodTabs parentMtab;
    somDToken dataToken;
    const void* classData;
  } classes[] = {
      {iconData->classObject,
       {"QRXTransIcon", "WPTransient", "M_QRXTransIcon", sizeof(QRXTransIconData)},
       iconCData->parentMtab,
       iconCData->instanceDataToken,
       iconData},
      {iconMeta->classObject,
       {"M_QRXTransIcon", "M_WPTransient", "M_WPTransient's metaclass", 0},
       iconMetaC->parentMtab,
       iconMetaC->instanceDataToken,
       iconMeta},
      {folderData->classObject,
       {"QRXFolder", "WPFolder", "M_QRXFolder", sizeof(QRXFolderData)},
       folderCData->parentMtab,
       folderCData->instanceDataToken,
       folderData},
      {folderMeta->classObject,
       {"M_QRXFolder", "M_WPFolder", "M_WPFolder's metaclass", 0},
       folderMetaC->parentMtab,
       folderMetaC->instanceDataToken,
       folderMeta},
  };
  for (const auto& c : classes) {
    SCOPED_TRACE(c.shape.name);
    ASSERT_NE(c.cls, nullptr);
    EXPECT_STREQ(_somGetName(c.cls), c.shape.name);
    SOMClass* parent = _somGetParent(c.cls);
    ASSERT_NE(parent, nullptr);
    EXPECT_STREQ(_somGetName(parent), c.shape.parent);
    const std::string metaclass = _somGetName(_somGetClass(c.cls));
    if (c.shape.name[0] == 'M') {
      EXPECT_EQ(_somGetClass(c.cls), _somGetClass(parent))
          << "a metaclass takes its parent's metaclass";
    } else {
      EXPECT_EQ(metaclass, c.shape.metaclass);
    }
    EXPECT_EQ(_somGetMajorVersion(c.cls), 1);
    EXPECT_EQ(_somGetMinorVersion(c.cls), 2);
    EXPECT_EQ(_somGetInstanceSize(c.cls) - _somGetInstanceSize(parent), c.shape.ownData);
    EXPECT_NE(c.parentMtab, nullptr);
    EXPECT_NE(c.dataToken, nullptr);
    EXPECT_EQ(_somGetClassData(c.cls), c.classData);
  }
  EXPECT_EQ(_somGetClass(iconData->classObject), iconMeta->classObject);
  EXPECT_EQ(_somGetClass(folderData->classObject), folderMeta->classObject);

  // New methods, in order, with their tokens; and a class that answers them.
  EXPECT_NE(iconData->qrxSetFolder, nullptr);
  EXPECT_NE(iconData->qrxCreateIcon, nullptr);
  EXPECT_NE(iconData->qrxSetFolder, iconData->qrxCreateIcon);
  EXPECT_NE(folderData->DeskMan2QuerySetup, nullptr);
  EXPECT_NE(folderData->qrxDeleteIcon, nullptr);
  for (const char* method : {"qrxSetFolder", "qrxCreateIcon"}) {
    EXPECT_TRUE(_somSupportsMethod(iconData->classObject, somIdFromString(method))) << method;
  }
  for (const char* method : {"DeskMan2QuerySetup", "qrxDeleteIcon"}) {
    EXPECT_TRUE(_somSupportsMethod(folderData->classObject, somIdFromString(method))) << method;
  }
}

// The methods each class overrides are exactly the listed ones: an object of the class resolves
// them to something else than its parent's version, and every other shell method to the
// parent's.
struct Token {
  const char* name;
  somMToken token;
};

std::vector<Token> objectTokens() {
  const auto& d = WPObjectClassData;
  return {{"wpInitData", d.wpInitData},
          {"wpUnInitData", d.wpUnInitData},
          {"wpModifyStyle", d.wpModifyStyle},
          {"wpSetTitle", d.wpSetTitle},
          {"wpQueryTitle", d.wpQueryTitle},
          {"wpSetIconData", d.wpSetIconData},
          {"wpQueryIconData", d.wpQueryIconData},
          {"wpSetIcon", d.wpSetIcon},
          {"wpSetup", d.wpSetup},
          {"wpSaveState", d.wpSaveState},
          {"wpRestoreState", d.wpRestoreState},
          {"wpCopiedFromTemplate", d.wpCopiedFromTemplate},
          {"wpOpen", d.wpOpen},
          {"wpViewObject", d.wpViewObject},
          {"wpClose", d.wpClose},
          {"wpDeleteFromObjUseList", d.wpDeleteFromObjUseList},
          {"wpDelete", d.wpDelete},
          {"wpFree", d.wpFree},
          {"wpFilterPopupMenu", d.wpFilterPopupMenu},
          {"wpModifyPopupMenu", d.wpModifyPopupMenu},
          {"wpMenuItemSelected", d.wpMenuItemSelected},
          {"wpAddSettingsPages", d.wpAddSettingsPages},
          {"wpDragOver", d.wpDragOver},
          {"wpDrop", d.wpDrop},
          {"wpPopulate", WPFolderClassData.wpPopulate},
          {"wpAddFolderSortPage", WPFolderClassData.wpAddFolderSortPage},
          {"wpAddFolderIncludePage", WPFolderClassData.wpAddFolderIncludePage},
          {"wpAddFolderView1Page", WPFolderClassData.wpAddFolderView1Page},
          {"wpAddFolderView2Page", WPFolderClassData.wpAddFolderView2Page},
          {"wpAddFolderView3Page", WPFolderClassData.wpAddFolderView3Page},
          {"wpRefresh", WPFolderClassData.wpRefresh}};
}

std::vector<Token> classTokens() {
  const auto& d = M_WPObjectClassData;
  return {{"wpclsInitData", d.wpclsInitData},
          {"wpclsNew", d.wpclsNew},
          {"wpclsQueryFolder", d.wpclsQueryFolder},
          {"wpclsQueryStyle", d.wpclsQueryStyle},
          {"wpclsQueryTitle", d.wpclsQueryTitle},
          {"wpclsQueryIconData", d.wpclsQueryIconData},
          {"wpclsQueryDefaultHelp", d.wpclsQueryDefaultHelp},
          {"wpclsCreateDefaultTemplates", d.wpclsCreateDefaultTemplates}};
}

std::set<std::string> overridden(SOMObject* object, somMethodTabs parentMtab,
                                 const std::vector<Token>& tokens) {
  std::set<std::string> names;
  for (const Token& t : tokens) {
    if (!_somSupportsMethod(_somGetClass(object), somIdFromString(t.name))) continue;
    if (somResolveByName(object, t.name) != somParentNumResolve(parentMtab, 1, t.token))
      names.insert(t.name);
  }
  return names;
}

TEST(QrxModule, EachClassOverridesExactlyItsMethods) {
  qrxui::desk();
  const auto* iconData = moduleExportAs<QRXTransIconClassDataStructure>("QRXTransIconClassData");
  const auto* iconCData = moduleExportAs<QRXTransIconCClassDataStructure>("QRXTransIconCClassData");
  const auto* iconMetaC =
      moduleExportAs<M_QRXTransIconCClassDataStructure>("M_QRXTransIconCClassData");
  const auto* folderData = moduleExportAs<QRXFolderClassDataStructure>("QRXFolderClassData");
  const auto* folderCData = moduleExportAs<QRXFolderCClassDataStructure>("QRXFolderCClassData");
  const auto* folderMetaC = moduleExportAs<M_QRXFolderCClassDataStructure>("M_QRXFolderCClassData");

  WPObject* folder = _wpclsNew(folderData->classObject, const_cast<PSZ>("Shape"), nullptr,
                               tessaly::shell::objectFromId("<WP_NOWHERE>"), FALSE);
  ASSERT_NE(folder, nullptr);
  WPObject* icon = _wpclsNew(iconData->classObject, const_cast<PSZ>("Shape"), nullptr,
                             tessaly::shell::objectFromId("<WP_NOWHERE>"), FALSE);
  ASSERT_NE(icon, nullptr);

  EXPECT_EQ(overridden(icon, iconCData->parentMtab, objectTokens()),
            (std::set<std::string>{"wpDrop", "wpDragOver", "wpDelete", "wpOpen", "wpSetIconData",
                                   "wpQueryIconData", "wpFilterPopupMenu", "wpModifyPopupMenu",
                                   "wpMenuItemSelected", "wpUnInitData", "wpModifyStyle", "wpSetup",
                                   "wpSetTitle"}));
  EXPECT_EQ(overridden(folder, folderCData->parentMtab, objectTokens()),
            (std::set<std::string>{"wpDragOver",
                                   "wpDrop",
                                   "wpOpen",
                                   "wpClose",
                                   "wpSaveState",
                                   "wpRestoreState",
                                   "wpSetup",
                                   "wpInitData",
                                   "wpAddSettingsPages",
                                   "wpAddFolderSortPage",
                                   "wpAddFolderIncludePage",
                                   "wpAddFolderView2Page",
                                   "wpAddFolderView3Page",
                                   "wpFilterPopupMenu",
                                   "wpViewObject",
                                   "wpMenuItemSelected",
                                   "wpModifyPopupMenu",
                                   "wpSetTitle",
                                   "wpPopulate",
                                   "wpRefresh",
                                   "wpDelete",
                                   "wpCopiedFromTemplate",
                                   "wpDeleteFromObjUseList"}));
  EXPECT_EQ(overridden(_somGetClass(icon), iconMetaC->parentMtab, classTokens()),
            (std::set<std::string>{"wpclsQueryIconData", "wpclsQueryStyle"}));
  EXPECT_EQ(overridden(_somGetClass(folder), folderMetaC->parentMtab, classTokens()),
            (std::set<std::string>{"wpclsInitData", "wpclsQueryIconData", "wpclsQueryTitle",
                                   "wpclsQueryDefaultHelp", "wpclsCreateDefaultTemplates",
                                   "wpclsQueryStyle"}));
  _wpDelete(icon, 0);
  _wpDelete(folder, 0);
}

}  // namespace

namespace {

TEST(QrxModule, ClassMethodsAnswerTitleStyleAndHelp) {
  qrxui::desk();
  const auto* iconData = moduleExportAs<QRXTransIconClassDataStructure>("QRXTransIconClassData");
  const auto* iconMetaC =
      moduleExportAs<M_QRXTransIconCClassDataStructure>("M_QRXTransIconCClassData");
  const auto* folderData = moduleExportAs<QRXFolderClassDataStructure>("QRXFolderClassData");
  const auto* folderMetaC = moduleExportAs<M_QRXFolderCClassDataStructure>("M_QRXFolderCClassData");
  auto parentStyle = [](SOMClass* cls, somMethodTabs parentMtab) {
    return reinterpret_cast<somTD_M_WPObject_wpclsQueryStyle>(somParentNumResolve(
        parentMtab, 1, M_WPObjectClassData.wpclsQueryStyle))(static_cast<M_WPObject*>(cls));
  };
  SOMClass* folderClass = folderData->classObject;
  SOMClass* iconClass = iconData->classObject;
  EXPECT_EQ(_wpclsQueryStyle(folderClass),
            parentStyle(folderClass, folderMetaC->parentMtab) | 0x10u);
  // Icon objects are never printed or linked, and never moved or copied out of their folder.
  EXPECT_EQ(_wpclsQueryStyle(iconClass), parentStyle(iconClass, iconMetaC->parentMtab) | 0x8Eu);
  EXPECT_STREQ(_wpclsQueryTitle(folderClass), "Icon Folder");

  ULONG panel = 0;
  char library[CCHMAXPATH] = "unchanged";
  EXPECT_TRUE(_wpclsQueryDefaultHelp(folderClass, &panel, library));
  EXPECT_EQ(panel, 9001u);
  const std::string module = QRX_MODULE_FILE;
  EXPECT_EQ(fs::path(library).filename(), "QRX.hlp");
  EXPECT_EQ(fs::canonical(fs::path(library).parent_path()),
            fs::canonical(fs::path(module).parent_path()));
  EXPECT_TRUE(_wpclsQueryDefaultHelp(folderClass, nullptr, nullptr));
}

}  // namespace

namespace {

// What every creation function does when the class it builds on cannot be had: the object
// model's error routine is told which one is missing, nothing is built, and the class data keeps
// no class object. (The shell's own classes are always there, so a request for a parent or a
// metaclass that no module provides stands in for a missing one.)
TEST(QrxClassCreation, MissingParentOrMetaclassBuildsNothingAndSaysWhich) {
  qrxui::desk();
  const auto nothing = [](integer4, integer4) -> SOMClass* { return nullptr; };
  struct Case {
    const char* what;
    SOMClass* (*parentNewClass)(integer4, integer4);
    const char* parentName;
    SOMClass* (*metaclassNewClass)(integer4, integer4);
    const char* metaclassName;
    int error;
  };
  const Case cases[] = {
      {"no parent class", nothing, "QrxNoSuchParent", nullptr, nullptr, SOMERROR_NoParentClass},
      {"a parent but no metaclass", WPObjectNewClass, "WPObject", nothing, "M_QrxNoSuchMetaclass",
       SOMERROR_NoMetaClass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SOMClass* classObject = nullptr;
    const tessaly::som::ClassLayout layout{.name = "QrxOrphan",
                                           .unit = "orphan",
                                           .classObject = &classObject,
                                           .parentNew = c.parentNewClass,
                                           .parentName = c.parentName,
                                           .metaNew = c.metaclassNewClass,
                                           .metaName = c.metaclassName};
    ObjectModelReports reports;
    EXPECT_EQ(tessaly::som::buildClass(layout, 1, 2), nullptr);
    EXPECT_EQ(classObject, nullptr);
    EXPECT_EQ(reports.printed, "");
    EXPECT_EQ(reports.errors, (std::vector<std::pair<int, std::string>>{{c.error, "orphan"}}));
    EXPECT_EQ(_somFindClass(SOMClassMgrObject, somIdFromString("QrxOrphan"), 0, 0), nullptr);
  }
}

}  // namespace
