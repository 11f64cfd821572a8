#pragma once

#include "app/store/spreadsheet/store_import_rules.h"

#include <QString>

namespace pelvora::store_import {

// The titles of the warehouses import.
const SynonymTable& warehouseSynonyms();
QString canonicalWarehouseHeader(const QString& title);
// The reference of a new warehouse the file gives none for: the same user, code and name always
// give the same reference.
QString warehouseImportRef(const QString& userId, const QString& code, const QString& name);

} // namespace pelvora::store_import
