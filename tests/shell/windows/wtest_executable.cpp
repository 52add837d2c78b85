// What varnelapp.exe carries, read from the file without running it: the kind of program, its
// manifest, icon and version, what it imports and what it exports.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shell_run.h"
#include "wtest.h"

namespace {

std::wstring ShellPath() { return shelltest::BinFolder() + L"\\varnelapp.exe"; }

// The executable mapped as an image (sections at their addresses), without running or binding it.
class MappedImage {
 public:
  // DONT_RESOLVE_DLL_REFERENCES still lays the sections out at their virtual addresses, so an
  // address from the headers can simply be added to base(). The imported libraries are not loaded,
  // so they need not be present.
  MappedImage() { module_ = ::LoadLibraryExW(ShellPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES); }
  ~MappedImage() {
    if (module_) {
      ::FreeLibrary(module_);
    }
  }
  HMODULE module() const { return module_; }
  const BYTE* base() const { return reinterpret_cast<const BYTE*>(module_); }
  // Needs a successful load: with a null module this would read through a null pointer, so each
  // test requires module() first.
  const IMAGE_NT_HEADERS* nt() const {
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base());
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base() + dos->e_lfanew);
  }

 private:
  HMODULE module_ = nullptr;
};

// A resource of the executable, loaded as data.
std::string Resource(HMODULE module, LPCWSTR type, LPCWSTR name) {
  // FindResourceW takes the name before the type, the reverse of this helper's parameters.
  HRSRC found = ::FindResourceW(module, name, type);
  if (!found) {
    // A missing resource comes back as an empty string, which the callers' size checks catch.
    return std::string();
  }
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = ::LockResource(loaded);
  // The bytes are copied, so the result outlives FreeLibrary, and the explicit length keeps zero
  // bytes in binary resources.
  return std::string(static_cast<const char*>(data), ::SizeofResource(module, found));
}

std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  // The table key is the language and code page in hex, 0409 and 04E4, the same pair the version
  // test expects in the Translation entry.
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
  if (!::VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr) {
    return L"<missing>";
  }
  return std::wstring(value);
}

#pragma pack(push, 2)
// With 2-byte packing an entry takes 14 bytes as stored in the resource; natural alignment would
// pad it to 16.
struct IconGroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
struct IconGroupEntry {
  BYTE width;
  BYTE height;
  BYTE color_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes_in_resource;
  // Resource id of the RT_ICON that holds the image itself.
  WORD id;
};
#pragma pack(pop)

}  // namespace

WTEST(executable_is_a_64_bit_gui_program) {
  MappedImage image;
  WREQUIRE(image.module() != nullptr);
  WCHECK_EQ(image.nt()->FileHeader.Machine, WORD(IMAGE_FILE_MACHINE_AMD64));
  WCHECK_EQ(image.nt()->OptionalHeader.Subsystem, WORD(IMAGE_SUBSYSTEM_WINDOWS_GUI));
  WCHECK((image.nt()->FileHeader.Characteristics & IMAGE_FILE_DLL) == 0);
}

WTEST(manifest_asks_for_invoker_rights_per_monitor_dpi_and_windows_10) {
  // Mapping as a data file is enough here, since only resources are read.
  HMODULE module = ::LoadLibraryExW(ShellPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  WREQUIRE(module != nullptr);
  const std::string manifest = Resource(module, RT_MANIFEST, MAKEINTRESOURCEW(1));
  ::FreeLibrary(module);
  WREQUIRE(!manifest.empty());
  // These are plain substring searches, so the quotes and spelling in the manifest must match
  // exactly.
  WCHECK(manifest.find("level=\"asInvoker\"") != std::string::npos);
  WCHECK(manifest.find("uiAccess=\"false\"") != std::string::npos);
  WCHECK(manifest.find(">PerMonitorV2<") != std::string::npos);
  // The supportedOS id that declares Windows 10 compatibility.
  WCHECK(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
}

WTEST(icon_group_101_holds_one_48_pixel_png_icon) {
  HMODULE module = ::LoadLibraryExW(ShellPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  WREQUIRE(module != nullptr);
  const std::string group = Resource(module, RT_GROUP_ICON, MAKEINTRESOURCEW(101));
  // Keeps both copies below in bounds: 6 bytes of header plus 14 of entry, 20 in all.
  WREQUIRE(group.size() >= sizeof(IconGroupHeader) + sizeof(IconGroupEntry));
  IconGroupHeader header;
  std::memcpy(&header, group.data(), sizeof(header));
  // Type 1 marks icons; cursors have 2.
  WCHECK_EQ(header.type, WORD(1));
  WCHECK_EQ(header.count, WORD(1));
  IconGroupEntry entry;
  std::memcpy(&entry, group.data() + sizeof(header), sizeof(entry));
  WCHECK_EQ(int(entry.width), 48);
  WCHECK_EQ(int(entry.height), 48);
  WCHECK_EQ(entry.bit_count, WORD(32));

  const std::string icon = Resource(module, RT_ICON, MAKEINTRESOURCEW(entry.id));
  ::FreeLibrary(module);
  // The 8-byte PNG signature and the complete IHDR chunk (4 length, 4 type, 13 data, 4 checksum)
  // make 33 bytes, so the fixed offsets below, up to 25, are in range.
  WREQUIRE(icon.size() > 33);
  WCHECK(icon.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0);
  // IHDR: 48 x 48, 8 bits per channel, RGBA (32 bits per pixel).
  auto be32 = [&](size_t at) {
    // PNG numbers are big-endian. Going through unsigned char stops bytes from 0x80 up from being
    // sign-extended into the higher bits.
    return (unsigned(static_cast<unsigned char>(icon[at])) << 24) |
           (unsigned(static_cast<unsigned char>(icon[at + 1])) << 16) |
           (unsigned(static_cast<unsigned char>(icon[at + 2])) << 8) |
           unsigned(static_cast<unsigned char>(icon[at + 3]));
  };
  // The chunk type follows the signature and the 4-byte length, at 12; width is then at 16, height
  // at 20, bit depth at 24 and colour type at 25.
  WCHECK(icon.compare(12, 4, "IHDR") == 0);
  WCHECK_EQ(be32(16), 48u);
  WCHECK_EQ(be32(20), 48u);
  WCHECK_EQ(int(static_cast<unsigned char>(icon[24])), 8);
  // Colour type 6 is truecolour with alpha.
  WCHECK_EQ(int(static_cast<unsigned char>(icon[25])), 6);
}

WTEST(version_resource_names_varnelapp_1_0_102_122) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(ShellPath().c_str(), &ignored);
  WREQUIRE(size > 0);
  std::vector<BYTE> block(size);
  WREQUIRE(::GetFileVersionInfoW(ShellPath().c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root block is the fixed version data. The pointer returned points into `block`, which must
  // stay alive and unchanged while it is used.
  WREQUIRE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  WCHECK_EQ(fixed->dwFileVersionMS, DWORD((1 << 16) | 0));
  // Each half packs two 16-bit parts: 102 and 122 give 0x0066007A.
  WCHECK_EQ(fixed->dwFileVersionLS, DWORD((102 << 16) | 122));
  WCHECK_EQ(fixed->dwProductVersionMS, DWORD((1 << 16) | 0));
  WCHECK_EQ(fixed->dwProductVersionLS, DWORD((102 << 16) | 122));

  struct Translation {
    WORD language;
    WORD code_page;
  }* translation = nullptr;
  WREQUIRE(
      ::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  WCHECK_EQ(translation->language, WORD(0x0409));
  WCHECK_EQ(translation->code_page, WORD(0x04E4));

  struct Row {
    const wchar_t* name;
    const wchar_t* value;
  };
  // The strings write the build number after a plus sign, while the fixed fields above carry it as
  // the fourth part.
  const Row rows[] = {
      {L"FileVersion", L"1.0.102+122"},        {L"ProductVersion", L"1.0.102+122"}, {L"CompanyName", L"Varnel"},
      {L"FileDescription", L"varnelapp"},      {L"InternalName", L"varnelapp"},     {L"ProductName", L"varnelapp"},
      {L"OriginalFilename", L"varnelapp.exe"},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(shelltest::Narrow(row.name));
    // Both sides are narrowed because the harness prints values through a narrow stream.
    WCHECK_EQ(shelltest::Narrow(VersionString(block, row.name)), shelltest::Narrow(row.value));
  }
}

WTEST(executable_imports_the_engine_and_the_fifteen_plugin_libraries) {
  MappedImage image;
  WREQUIRE(image.module() != nullptr);
  // IMAGE_NT_HEADERS follows the test program's own target, so this finds the directory only if
  // the test is built as 64-bit like the executable.
  const IMAGE_DATA_DIRECTORY& directory = image.nt()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  WREQUIRE(directory.VirtualAddress != 0);
  std::vector<std::string> libraries;
  // The descriptor array has no count; an entry whose Name is zero ends it.
  for (auto descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.base() + directory.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    std::string name = reinterpret_cast<const char*>(image.base() + descriptor->Name);
    // Library names are case-insensitive on Windows, so they are lowered to match the list below.
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    libraries.push_back(name);
  }
  const std::vector<std::string> expected = {
      "uiengine.dll",
      "desktop_webview_window_plugin.dll",
      "file_saver_plugin.dll",
      "file_selector_plugin.dll",
      "inapp_webview_plugin.dll",
      "local_text_to_speech_plugin.dll",
      "location_plugin.dll",
      "pdf_renderer_plugin.dll",
      "permissions_plugin.dll",
      "screen_info_plugin.dll",
      "share_plugin.dll",
      "speech_recognition_plugin.dll",
      "url_launcher_plugin.dll",
      "window_manager_plugin.dll",
      "window_to_front_plugin.dll",
      "windows_single_instance_plugin.dll",
  };
  // Checked one way only: further imports, such as system libraries, do not fail the test.
  for (const std::string& library : expected) {
    wtest::ScopedContext context(library);
    WCHECK(std::find(libraries.begin(), libraries.end(), library) != libraries.end());
  }
  // Nothing of the compiler's runtime needs to sit beside it.
  for (const std::string& library : libraries) {
    wtest::ScopedContext context(library);
    // Searching for a part of the name also catches suffixed files such as libstdc++-6.dll.
    WCHECK(library.find("libstdc++") == std::string::npos);
    WCHECK(library.find("libgcc") == std::string::npos);
    WCHECK(library.find("libwinpthread") == std::string::npos);
  }
}

WTEST(executable_exports_the_two_built_in_plugin_registrations) {
  MappedImage image;
  WREQUIRE(image.module() != nullptr);
  // The lookup is by exact exported name, so a C++-decorated export would not be found. The
  // address is only compared with null, never called.
  WCHECK(::GetProcAddress(image.module(), "FirebaseAuthBridgePluginRegisterWithRegistrar") != nullptr);
  WCHECK(::GetProcAddress(image.module(), "FirebaseCoreBridgePluginRegisterWithRegistrar") != nullptr);
}

WTEST_MAIN()
