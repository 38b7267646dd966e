#pragma once
// Choosing a type from the set-up table: the lines of the type list, the
// rule for a typed type name, and SelectSetupType, which shows the list
// through the host.

#include <string>
#include <string_view>
#include <vector>

#include "data/dbase/dbase.h"
#include "data/setup_arrays.h"

// The lines of the type list, in index order: TYPE (12 characters), three
// blanks and MEMO (27 characters). Types whose name begins with "DEFAULT"
// are left out. An empty table, or none, gives no lines.
std::vector<std::string> TypeListLines(Data4* setupTable);

// Whether a typed name can be chosen: not blank, and within its first 12
// characters only blank, '!', '#' to ')', '-', the digits, '@' to 'Z', '^'
// to '{' and '}'.
bool IsValidTypeName(std::string_view name);

// The caption of the type list for the caption selector 0, 1 or 2.
std::string TypeListCaption(int captionSelector);

// Shows the type list of the open set-up table for the test system the
// dialog works on (System 2 while two systems run and System 2 is running,
// else System 1), preselecting that system's last chosen type (g_LastType).
// 'C': a type was chosen and its
// 12-character, blank-padded name is in g_TypeName of that system; 'X': none
// (cancelled, or an empty or invalid name).
char SelectSetupType(Data4* setupTable, int captionSelector);
