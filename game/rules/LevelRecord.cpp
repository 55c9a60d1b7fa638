/*
 * Builds a record that holds its header's defaults until it is filled.
 */
#include "game/rules/LevelRecord.h"

LevelRecord::LevelRecord() {}
