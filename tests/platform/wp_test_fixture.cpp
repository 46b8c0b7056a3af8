#include "tests/platform/wp_test_fixture.h"

#include "platform/dos_calls.h"
#include "platform/pm_host.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace wptest {

extern "C" {
NoteFolderClassDataStructure NoteFolderClassData;
NoteFolderCClassDataStructure NoteFolderCClassData;
M_NoteFolderClassDataStructure M_NoteFolderClassData;
}

std::string noteHelpLibrary;
HMODULE noteModule = NULLHANDLE;
int noteClassInits = 0;

NoteFolderData* noteData(SOMObject* obj) {
  return static_cast<NoteFolderData*>(somDataResolve(obj, NoteFolderCClassData.instanceDataToken));
}

namespace {

BOOL NoteFolder_wpCopiedFromTemplate(WPObject* somSelf) {
  ++noteData(somSelf)->copiedFromTemplate;
  return SOM_ParentNumResolve(WPObject, 1, NoteFolderCClassData.parentMtab,
                              wpCopiedFromTemplate)(somSelf);
}

BOOL NoteFolder_wpDeleteFromObjUseList(WPObject* somSelf, PUSEITEM pUseItem) {
  if (pUseItem && pUseItem->type == USAGE_OPENVIEW) ++noteData(somSelf)->useListDeletes;
  return SOM_ParentNumResolve(WPObject, 1, NoteFolderCClassData.parentMtab, wpDeleteFromObjUseList)(
      somSelf, pUseItem);
}

BOOL NoteFolder_wpSaveState(WPObject* somSelf) {
  BOOL ok =
      SOM_ParentNumResolve(WPObject, 1, NoteFolderCClassData.parentMtab, wpSaveState)(somSelf);
  _wpSaveString(somSelf, const_cast<PSZ>(_somGetClassName(somSelf)), 7, noteData(somSelf)->note);
  return ok;
}

BOOL NoteFolder_wpRestoreState(WPObject* somSelf, ULONG ulReserved) {
  _wpRestoreString(somSelf, const_cast<PSZ>(_somGetClassName(somSelf)), 7, noteData(somSelf)->note,
                   sizeof noteData(somSelf)->note);
  return SOM_ParentNumResolve(WPObject, 1, NoteFolderCClassData.parentMtab, wpRestoreState)(
      somSelf, ulReserved);
}

BOOL NoteFolder_wpSetup(WPObject* somSelf, PSZ pszSetupString) {
  _wpScanSetupString(somSelf, pszSetupString, const_cast<PSZ>("NOTE"), noteData(somSelf)->note,
                     sizeof noteData(somSelf)->note);
  return SOM_ParentNumResolve(WPObject, 1, NoteFolderCClassData.parentMtab, wpSetup)(
      somSelf, pszSetupString);
}

ULONG NoteFolder_wpAddFolderView2Page(WPFolder*, HWND) { return SETTINGS_PAGE_REMOVED; }

HWND NoteFolder_wpOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
  noteData(somSelf)->lastOpenView = ulView;
  return SOM_ParentNumResolve(WPObject, 1, NoteFolderCClassData.parentMtab, wpOpen)(
      somSelf, hwndCnr, ulView, param);
}

BOOL NoteFolder_wpModifyPopupMenu(WPObject* somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition) {
  _wpInsertPopupMenuItems(somSelf, hwndMenu, 0, noteModule, 400, SUBMENU_OPEN);
  return SOM_ParentNumResolve(WPObject, 1, NoteFolderCClassData.parentMtab, wpModifyPopupMenu)(
      somSelf, hwndMenu, hwndCnr, iPosition);
}

MRESULT EXPENTRY notePageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    WinSetWindowPtr(hwnd, QWL_USER, mp2);
    return MRFROMLONG(0);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

BOOL NoteFolder_wpAddSettingsPages(WPObject* somSelf, HWND hwndNotebook) {
  if (!SOM_ParentNumResolve(WPObject, 1, NoteFolderCClassData.parentMtab, wpAddSettingsPages)(
          somSelf, hwndNotebook))
    return FALSE;
  PAGEINFO page{};
  page.cb = sizeof page;
  page.pfnwp = notePageProc;
  page.resid = noteModule;
  page.dlgid = 210;
  page.pCreateParams = somSelf;
  page.usPageStyleFlags = BKA_MAJOR;
  page.usPageInsertFlags = BKA_FIRST;
  char tab[] = "~Note";
  page.pszName = tab;
  return _wpInsertSettingsPage(somSelf, hwndNotebook, &page) != 0;
}

somMethodTabs gMetaParentMtab;

void M_NoteFolder_wpclsInitData(M_WPObject* somSelf) {
  ++noteClassInits;
  SOM_ParentNumResolve(M_WPObject, 1, gMetaParentMtab, wpclsInitData)(somSelf);
}
ULONG M_NoteFolder_wpclsQueryStyle(M_WPObject* somSelf) {
  return SOM_ParentNumResolve(M_WPObject, 1, gMetaParentMtab, wpclsQueryStyle)(somSelf) |
         CLSSTYLE_NEVERLINK;
}
PSZ M_NoteFolder_wpclsQueryTitle(M_WPObject*) {
  static char title[] = "Note Folder";
  return title;
}
BOOL M_NoteFolder_wpclsQueryDefaultHelp(M_WPObject*, PULONG pHelpPanelId, PSZ pszHelpLibrary) {
  if (pHelpPanelId) *pHelpPanelId = 3;
  if (pszHelpLibrary) std::strcpy(pszHelpLibrary, noteHelpLibrary.c_str());
  return TRUE;
}

void M_NoteFolderInit(SOMClass* parent, SOMClass* meta) {
  auto* cls = static_cast<SOMClass*>(_somNew(meta));
  _somInitClass(cls, "M_NoteFolder", parent, 0, 0, 1, 2);
  const std::pair<const char*, somMethodPtr> overrides[] = {
      {"wpclsInitData", reinterpret_cast<somMethodPtr>(M_NoteFolder_wpclsInitData)},
      {"wpclsQueryStyle", reinterpret_cast<somMethodPtr>(M_NoteFolder_wpclsQueryStyle)},
      {"wpclsQueryTitle", reinterpret_cast<somMethodPtr>(M_NoteFolder_wpclsQueryTitle)},
      {"wpclsQueryDefaultHelp", reinterpret_cast<somMethodPtr>(M_NoteFolder_wpclsQueryDefaultHelp)},
  };
  for (const auto& [name, body] : overrides) _somOverrideSMethod(cls, somIdFromString(name), body);
  gMetaParentMtab = _somGetPClsMtab(cls);
  _somSetClassData(cls, &M_NoteFolderClassData);
  _somClassReady(cls);
  M_NoteFolderClassData.classObject = cls;
}

void NoteFolderInit(SOMClass* parent, SOMClass* meta) {
  auto* cls = static_cast<SOMClass*>(_somNew(meta));
  _somInitClass(cls, "NoteFolder", parent, sizeof(NoteFolderData), 0, 1, 2);
  NoteFolderCClassData.instanceDataToken = _somGetInstanceToken(cls);
  const std::pair<const char*, somMethodPtr> overrides[] = {
      {"wpCopiedFromTemplate", reinterpret_cast<somMethodPtr>(NoteFolder_wpCopiedFromTemplate)},
      {"wpDeleteFromObjUseList", reinterpret_cast<somMethodPtr>(NoteFolder_wpDeleteFromObjUseList)},
      {"wpSaveState", reinterpret_cast<somMethodPtr>(NoteFolder_wpSaveState)},
      {"wpRestoreState", reinterpret_cast<somMethodPtr>(NoteFolder_wpRestoreState)},
      {"wpSetup", reinterpret_cast<somMethodPtr>(NoteFolder_wpSetup)},
      {"wpAddFolderView2Page", reinterpret_cast<somMethodPtr>(NoteFolder_wpAddFolderView2Page)},
      {"wpAddSettingsPages", reinterpret_cast<somMethodPtr>(NoteFolder_wpAddSettingsPages)},
      {"wpOpen", reinterpret_cast<somMethodPtr>(NoteFolder_wpOpen)},
      {"wpModifyPopupMenu", reinterpret_cast<somMethodPtr>(NoteFolder_wpModifyPopupMenu)},
  };
  for (const auto& [name, body] : overrides) _somOverrideSMethod(cls, somIdFromString(name), body);
  NoteFolderCClassData.parentMtab = _somGetPClsMtab(cls);
  _somSetClassData(cls, &NoteFolderClassData);
  _somClassReady(cls);
  NoteFolderClassData.classObject = cls;
}

}  // namespace

SOMClass* M_NoteFolderNewClass() {
  if (M_NoteFolderClassData.classObject) return M_NoteFolderClassData.classObject;
  M_WPFolderNewClass(1, 2);
  SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString("M_WPFolder"), 1, 2);
  somConstructClass(M_NoteFolderInit, parent, _somGetClass(parent),
                    &M_NoteFolderClassData.classObject);
  return M_NoteFolderClassData.classObject;
}

SOMClass* NoteFolderNewClass() {
  if (NoteFolderClassData.classObject) return NoteFolderClassData.classObject;
  WPFolderNewClass(1, 2);
  SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString("WPFolder"), 1, 2);
  SOMClass* meta = M_NoteFolderNewClass();
  somConstructClass(NoteFolderInit, parent, meta, &NoteFolderClassData.classObject);
  return NoteFolderClassData.classObject;
}

void Shell::SetUp() {
  hab = WinInitialize(0);
  hmq = WinCreateMsgQueue(hab, 0);
  tessaly::pm::setUser(&user);
  tessaly::pm::setModulePath({TESSALY_TEST_MODULE_DIR});
  char failed[256] = "";
  if (!noteModule) {
    ASSERT_EQ(DosLoadModule(failed, sizeof failed, "TestMod", &noteModule), NO_ERROR) << failed;
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  root = std::filesystem::path(TESSALY_BINARY_DIR) / "wp_tests" / info->test_suite_name() /
         info->name();
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  tessaly::shell::startShell();
  NoteFolderNewClass();
  const auto opened = tessaly::shell::openDesktop(dir());
  ASSERT_TRUE(opened) << opened.error();
}

void Shell::TearDown() {
  tessaly::shell::setDeleteConfirmation(nullptr);
  tessaly::shell::closeDesktop();
  tessaly::pm::setUser(nullptr);
  WinDestroyMsgQueue(hmq);
}

std::string Shell::dir(const std::string& name) { return (root / name).string(); }

WPObject* Shell::make(SOMClass* cls, const char* title, const char* setup, WPObject* folder) {
  std::string t = title, s = setup ? setup : "";
  return _wpclsNew(cls, t.data(), setup ? s.data() : nullptr, folder ? folder : desktop(), FALSE);
}

std::vector<BYTE> Shell::realIcon(const char* name) {
  std::ifstream in(std::string(TESSALY_OS2_ICONS_DIR) + "/" + name, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

std::string Shell::writeFile(const std::string& name, const std::vector<BYTE>& bytes) {
  std::string path = (root / name).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace wptest
