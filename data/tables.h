#pragma once
// The station's tables and their indexes.

#include <cstdint>

// 1 forces a reindex when a table is opened.
extern int16_t g_ReindexOnOpen;
