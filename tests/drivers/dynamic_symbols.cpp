/*
 * Reads the whole file into memory, checks its ELF header, and walks the section headers to the
 * first dynamic symbol table and the string table it links to. Each read goes through a bounds
 * check, and any record or name outside the file gives an error rather than a read past the
 * buffer. Only that first dynamic symbol table is read.
 */
#include "tests/drivers/dynamic_symbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace driver_test {
namespace {

using Bytes = std::vector<char>;

// A copy of the record of type T at `offset`, or false when it does not fit.
template <class T>
bool ReadAt(const Bytes& file, std::uint64_t offset, T& record) {
  // Comparing offset with the size before subtracting keeps the subtraction from wrapping.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&record, file.data() + offset, sizeof(T));
  return true;
}

// Defined symbols with global, weak or unique binding count; undefined imports and local symbols
// do not.
bool IsExported(const Elf64_Sym& symbol) {
  const unsigned binding = ELF64_ST_BIND(symbol.st_info);
  return symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE);
}

}  // namespace

platform::Result<std::set<std::string>> ExportedSymbols(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  Bytes file(error ? 0 : static_cast<std::size_t>(size));
  if (error || !in.read(file.data(), static_cast<std::streamsize>(file.size())))
    return platform::Error{"cannot read " + path.string()};

  // A section header size other than sizeof(Elf64_Shdr) is refused, since the section walk steps
  // by that size.
  Elf64_Ehdr header{};
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_shentsize != sizeof(Elf64_Shdr))
    return platform::Error{path.string() + " is not a 64-bit little-endian ELF file"};
  auto section = [&](std::uint64_t index, Elf64_Shdr& found) {
    return index < header.e_shnum && ReadAt(file, header.e_shoff + index * sizeof(Elf64_Shdr), found);
  };

  for (std::uint64_t index = 0; index < header.e_shnum; ++index) {
    Elf64_Shdr table{};
    if (!section(index, table)) return platform::Error{"section header " + std::to_string(index) + " is cut off"};
    if (table.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr strings{};
    if (!section(table.sh_link, strings) || strings.sh_offset > file.size() ||
        file.size() - strings.sh_offset < strings.sh_size)
      return platform::Error{"the dynamic symbols' names lie outside the file"};
    std::set<std::string> names;
    // Entry 0 is the null symbol.
    for (std::uint64_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol{};
      if (!ReadAt(file, table.sh_offset + at, symbol)) return platform::Error{"a dynamic symbol is cut off"};
      if (!IsExported(symbol)) continue;
      if (symbol.st_name >= strings.sh_size) return platform::Error{"a dynamic symbol's name lies outside its table"};
      const char* name = file.data() + strings.sh_offset + symbol.st_name;
      // strnlen stops at the table's end, so a name without a terminator is cut there.
      names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
    }
    return names;
  }
  return platform::Error{path.string() + " has no dynamic symbol table"};
}

}  // namespace driver_test
