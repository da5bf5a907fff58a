#include "os/shared_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "os/system_error.h"

namespace os {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// RTLD_NODELETE: libraries such as TLS stacks must not be unmapped at exit.
// RTLD_DEEPBIND: the library's symbols are looked up in its own dependencies
// first, which spares searching this program's C++ runtime for each of them;
// the sanitizer runtime cannot work with it.
constexpr int kOpenFlags = RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE | (kSanitized ? 0 : RTLD_DEEPBIND);

// Whether a relocation of this type binds a slot to a function's address, on
// the architectures this knows (none elsewhere: nothing is ever redirected).
bool BindsFunction(std::uint32_t type) {
#if defined(__x86_64__)
  return type == R_X86_64_JUMP_SLOT || type == R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
  return type == R_AARCH64_JUMP_SLOT || type == R_AARCH64_GLOB_DAT;
#elif defined(__arm__)
  return type == R_ARM_JUMP_SLOT || type == R_ARM_GLOB_DAT;
#elif defined(__i386__)
  return type == R_386_JMP_SLOT || type == R_386_GLOB_DAT;
#else
  (void)type;
  return false;
#endif
}

// The symbol and the type a relocation names.
#if __ELF_NATIVE_CLASS == 64
std::size_t RelocatedSymbol(ElfW(Xword) info) { return ELF64_R_SYM(info); }
std::uint32_t RelocationType(ElfW(Xword) info) { return ELF64_R_TYPE(info); }
#else
std::size_t RelocatedSymbol(ElfW(Word) info) { return ELF32_R_SYM(info); }
std::uint32_t RelocationType(ElfW(Word) info) { return ELF32_R_TYPE(info); }
#endif

// The C library's functions that redirecting takes, looked up on first use:
// bound at start, they would cost every run of a program, most of which
// never redirect anything.
struct Loader {
  int (*info)(void* handle, int request, void* out) = nullptr;
  int (*iterate)(int (*callback)(dl_phdr_info* object, size_t size, void* data), void* data) = nullptr;
  int (*protect)(void* start, size_t length, int protection) = nullptr;
  long (*config)(int name) = nullptr;
};

const Loader* LoaderFunctions() {
  static const Loader kLoader = [] {
    Loader found;
    found.info = reinterpret_cast<decltype(found.info)>(dlsym(RTLD_DEFAULT, "dlinfo"));
    found.iterate = reinterpret_cast<decltype(found.iterate)>(dlsym(RTLD_DEFAULT, "dl_iterate_phdr"));
    found.protect = reinterpret_cast<decltype(found.protect)>(dlsym(RTLD_DEFAULT, "mprotect"));
    found.config = reinterpret_cast<decltype(found.config)>(dlsym(RTLD_DEFAULT, "sysconf"));
    return found;
  }();
  const bool ok = kLoader.info != nullptr && kLoader.iterate != nullptr && kLoader.protect != nullptr &&
                  kLoader.config != nullptr;
  return ok ? &kLoader : nullptr;
}

// The memory at an address that the dynamic linker gives as a number.
template <class T>
T* At(std::uintptr_t address) {
  return reinterpret_cast<T*>(address);  // NOLINT(performance-no-int-to-ptr): ELF gives addresses as numbers
}

// What the dynamic section of a loaded object says about its relocations.
struct DynamicInfo {
  const ElfW(Sym) * symbols = nullptr;
  const char* names = nullptr;
  struct Table {
    ElfW(Addr) start = 0;
    std::size_t size = 0;
    std::size_t entry = 0;
    std::size_t skipped = 0;  // leading relative relocations, which bind nothing by name
  };
  Table plt, rel, rela;
  bool bound_now = false;  // every slot was bound at load (-z now, or RTLD_NOW)
};

DynamicInfo ReadDynamic(const link_map& map) {
  // The dynamic linker has made most of these pointers absolute; some systems
  // leave them relative to the object's base.
  auto address = [base = map.l_addr](ElfW(Addr) value) { return value < base ? value + base : value; };
  DynamicInfo info;
  bool plt_rela = false;
  std::size_t plt_size = 0;
  for (const ElfW(Dyn)* entry = map.l_ld; entry->d_tag != DT_NULL; ++entry) {
    const auto value = entry->d_un.d_val;
    switch (entry->d_tag) {
      case DT_SYMTAB: info.symbols = At<const ElfW(Sym)>(address(entry->d_un.d_ptr)); break;
      case DT_STRTAB: info.names = At<const char>(address(entry->d_un.d_ptr)); break;
      case DT_JMPREL: info.plt.start = address(entry->d_un.d_ptr); break;
      case DT_PLTRELSZ: plt_size = value; break;
      case DT_PLTREL: plt_rela = value == DT_RELA; break;
      case DT_REL: info.rel.start = address(entry->d_un.d_ptr); break;
      case DT_RELSZ: info.rel.size = value; break;
      case DT_RELENT: info.rel.entry = value; break;
      case DT_RELA: info.rela.start = address(entry->d_un.d_ptr); break;
      case DT_RELASZ: info.rela.size = value; break;
      case DT_RELAENT: info.rela.entry = value; break;
      case DT_RELCOUNT: info.rel.skipped = value; break;
      case DT_RELACOUNT: info.rela.skipped = value; break;
      case DT_BIND_NOW: info.bound_now = true; break;
      case DT_FLAGS: info.bound_now = info.bound_now || (value & DF_BIND_NOW) != 0; break;
      case DT_FLAGS_1: info.bound_now = info.bound_now || (value & DF_1_NOW) != 0; break;
      default: break;
    }
  }
  info.plt.size = plt_size;
  info.plt.entry = plt_rela ? sizeof(ElfW(Rela)) : sizeof(ElfW(Rel));
  return info;
}

// The part of an object that the dynamic linker made read-only once it had
// relocated it (whole pages only); empty when there is none.
struct ReadOnlyAfterRelocation {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  const link_map* map = nullptr;
  std::uintptr_t page = 0;
  bool found = false;  // the object's program headers were read
};

int FindReadOnlyPart(dl_phdr_info* object, size_t, void* data) {
  auto* part = static_cast<ReadOnlyAfterRelocation*>(data);
  if (object->dlpi_addr != part->map->l_addr || object->dlpi_name == nullptr || part->map->l_name == nullptr ||
      std::strcmp(object->dlpi_name, part->map->l_name) != 0) {
    return 0;
  }
  part->found = true;
  const std::uintptr_t page = part->page;
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = object->dlpi_phdr[i];
    if (header.p_type != PT_GNU_RELRO) continue;
    const std::uintptr_t start = object->dlpi_addr + header.p_vaddr;
    part->start = start & ~(page - 1);
    part->end = (start + header.p_memsz) & ~(page - 1);
  }
  return 1;
}

}  // namespace

base::Result<SharedLibrary> SharedLibrary::Load(const char* file_name, std::initializer_list<Symbol> functions,
                                                std::string_view package) {
  void* handle = dlopen(file_name, kOpenFlags);
  if (handle == nullptr) {
    const char* why = dlerror();
    std::string error = std::string("cannot load ") + file_name;
    if (!package.empty()) error.append(" (Debian package ").append(package).append(")");
    return base::Fail(error + ": " + (why ? why : "unknown error"));
  }
  SharedLibrary library(handle);
  if (const char* missing = library.FirstMissing(functions)) {
    return base::Fail(std::string(file_name) + ": missing symbol " + missing);
  }
  return library;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

base::Error SharedLibrary::Find(std::initializer_list<Symbol> functions) const {
  if (const char* missing = FirstMissing(functions)) return std::string("missing symbol ") + missing;
  return std::nullopt;
}

const char* SharedLibrary::FirstMissing(std::initializer_list<Symbol> functions) const {
  for (const Symbol& function : functions) {
    dlerror();
    void* found = dlsym(handle_, function.name_);
    if (found == nullptr) return function.name_;
    function.slot_.Set(found);
  }
  return nullptr;
}

base::Error SharedLibrary::RedirectImports(std::initializer_list<Import> imports) const {
  if (imports.size() == 0) return std::nullopt;
  const Loader* loader = LoaderFunctions();
  link_map* map = nullptr;
  if (loader == nullptr || loader->info(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    return std::string("no import ") + imports.begin()->name_;
  }
  const DynamicInfo info = ReadDynamic(*map);
  // Each import's slots, in the order given.
  std::vector<std::vector<void**>> slots(imports.size());
  // The first bytes of the names wanted, to pass over most others at a glance.
  std::bitset<256> initials;
  for (const Import& import : imports) initials.set(static_cast<unsigned char>(import.name_[0]));
  // The linker gives each function one slot in the procedure linkage table,
  // so that table is read only until every import has its slot there; the
  // others (slots of functions whose address the library takes) are few.
  std::size_t linked = 0;
  for (const DynamicInfo::Table* table : {&info.rel, &info.rela, &info.plt}) {
    if (info.symbols == nullptr || info.names == nullptr || table->start == 0 || table->entry < sizeof(ElfW(Rel))) {
      continue;
    }
    const bool linkage = table == &info.plt;
    for (std::size_t at = table->skipped * table->entry; at + table->entry <= table->size; at += table->entry) {
      // A Rela begins as a Rel does: the slot's offset, then the symbol and type.
      ElfW(Rel) relocation;
      std::memcpy(&relocation, At<const void>(table->start + at), sizeof relocation);
      const auto symbol = RelocatedSymbol(relocation.r_info);
      if (symbol == 0 || !BindsFunction(RelocationType(relocation.r_info))) continue;
      const char* name = info.names + info.symbols[symbol].st_name;
      if (!initials[static_cast<unsigned char>(name[0])]) continue;
      std::size_t index = 0;
      for (const Import& import : imports) {
        if (name[0] == import.name_[0] && std::strcmp(name, import.name_) == 0) {
          slots[index].push_back(At<void*>(map->l_addr + relocation.r_offset));
          linked += linkage ? 1 : 0;
        }
        ++index;
      }
      if (linkage && linked == imports.size()) break;
    }
  }
  std::size_t index = 0;
  for (const Import& import : imports) {
    const std::vector<void**>& own = slots[index++];
    if (own.empty()) return std::string("no import ") + import.name_;
    // A slot bound lazily still leads to the dynamic linker, which would
    // undo the redirection on the first call.
    if (!info.bound_now) return std::string("import ") + import.name_ + " not bound at load";
    for (void** slot : own) {
      if (*slot != *own.front()) return std::string("import ") + import.name_ + " bound twice";
    }
  }
  const auto page = static_cast<std::uintptr_t>(loader->config(_SC_PAGESIZE));
  ReadOnlyAfterRelocation read_only;
  read_only.map = map;
  read_only.page = page;
  loader->iterate(&FindReadOnlyPart, &read_only);
  // Without its program headers, a slot's page might be read-only.
  if (!read_only.found) return std::string("no import ") + imports.begin()->name_;
  // The pages to unlock first, so that a refusal leaves every slot as it was.
  std::vector<void*> locked;
  for (const std::vector<void**>& own : slots) {
    for (void** slot : own) {
      const auto at = reinterpret_cast<std::uintptr_t>(slot);
      void* start = At<void>(at & ~(page - 1));
      if (at >= read_only.start && at < read_only.end &&
          std::find(locked.begin(), locked.end(), start) == locked.end()) {
        locked.push_back(start);
      }
    }
  }
  for (std::size_t i = 0; i < locked.size(); ++i) {
    if (loader->protect(locked[i], page, PROT_READ | PROT_WRITE) != 0) {
      const int why = errno;
      for (std::size_t j = 0; j < i; ++j) loader->protect(locked[j], page, PROT_READ);
      return std::string("import ") + imports.begin()->name_ + ": " + SystemErrorText(why, ErrorTextCase::kLowerFirst);
    }
  }
  std::vector<void*> previous;
  index = 0;
  for (const Import& import : imports) {
    previous.push_back(*slots[index++].front());
    import.previous_.Set(previous.back());
  }
  auto point = [&](bool redirected) {
    std::size_t at = 0;
    for (const Import& import : imports) {
      for (void** slot : slots[at]) *slot = redirected ? import.replacement_ : previous[at];
      ++at;
    }
  };
  point(true);
  // Pages left writable would be a hardening lost for good: when one cannot
  // be locked again, the slots get their old targets back and the redirection
  // is refused.
  for (void* start : locked) {
    if (loader->protect(start, page, PROT_READ) != 0) {
      const int why = errno;
      point(false);
      for (void* again : locked) loader->protect(again, page, PROT_READ);
      return std::string("import ") + imports.begin()->name_ + ": " + SystemErrorText(why, ErrorTextCase::kLowerFirst);
    }
  }
  return std::nullopt;
}

}  // namespace os
