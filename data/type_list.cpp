/*
 * Walks the set-up table by its index to build the lines of the type list, has the host show them
 * and stores the accepted answer. SelectSetupType ties the steps together: the caption, the lines
 * and the last type of the active system go to the host, and the answer is checked before it
 * becomes a key. The table must already be open and keeps its last walked record as the current
 * one.
 */
#include "data/type_list.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "app/host/ui_host.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/setup_record.h"

namespace {

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string FieldText(Field4* f, size_t width) {
  // The extra byte holds the terminator f4ncpy writes; without it the last character of a full
  // field would be lost.
  std::vector<char> buf(width + 1);
  f4ncpy(f, buf.data(), static_cast<unsigned>(buf.size()));
  return Padded(std::string(buf.data()), width);
}

bool AllowedInName(unsigned char c) {
  return c == ' ' || c == '!' || (c >= '#' && c <= ')') || c == '-' || (c >= '0' && c <= '9') ||
         (c >= '@' && c <= 'Z') || (c >= '^' && c <= '{') || c == '}';
}

}  // namespace

std::vector<std::string> TypeListLines(Data4* setupTable) {
  std::vector<std::string> lines;
  if (!setupTable) return lines;
  const long count = d4recCount(setupTable);
  if (count <= 0) return lines;
  Field4* type = d4field(setupTable, "TYPE");
  Field4* memo = d4field(setupTable, "MEMO");
  if (!type) return lines;
  // Every record matches the empty key; seek-next walks the index.
  int rc = d4seek(setupTable, "");
  // The step limit ends the walk after as many entries as the table has records, even if seek-next
  // keeps reporting a match.
  for (long steps = 0; rc == 0 && steps < count; ++steps) {
    const std::string name = FieldText(type, kTypeNameLen);
    if (name.compare(0, 7, "DEFAULT") != 0) lines.push_back(name + "   " + FieldText(memo, 27));
    rc = d4seekNext(setupTable, "");
  }
  return lines;
}

bool IsValidTypeName(std::string_view name) {
  name = name.substr(0, std::min<size_t>(name.size(), kTypeNameLen));
  if (name.find_first_not_of(' ') == std::string_view::npos) return false;
  for (char c : name) {
    if (!AllowedInName(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string TypeListCaption(int captionSelector) {
  switch (captionSelector) {
    case 1:
      return "Available Setup's for SYSTEM 1";
    case 2:
      return "Available Setup's for SYSTEM 2";
    default:
      return "Available Setup's";
  }
}

char SelectSetupType(Data4* setupTable, int captionSelector) {
  const int system = ActiveSystem();
  const std::string preselect(g_LastType[system], strnlen(g_LastType[system], kTypeNameLen));
  std::optional<std::string> chosen =
      host::Host().typeList(TypeListCaption(captionSelector), TypeListLines(setupTable), preselect);
  // Returns before anything is written, so a cancelled or refused choice leaves g_TypeName as it
  // was.
  if (!chosen || !IsValidTypeName(*chosen)) return 'X';
  const std::string key = TypeKey(*chosen);
  std::memcpy(g_TypeName[system], key.data(), kTypeNameLen);
  g_TypeName[system][kTypeNameLen] = '\0';
  return 'C';
}
