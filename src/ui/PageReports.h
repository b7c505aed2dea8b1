#pragma once

#include <string>

#include "DiabloIVDataManager.h"

namespace ui {

// A report's filler that names the page it is about ("x_page").
inline data::ReportFiller PageProperty(std::string page) {
  return [page = std::move(page)](telemetry::PropertiesBase* bag) { bag->SetString("x_page", page); };
}

}  // namespace ui
