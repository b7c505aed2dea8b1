#pragma once

#include "PropertiesBase.h"

namespace telemetry {

// Data shared by every event of a run. Every operation may be called from
// any thread; a null bag is ignored.
class DataBase {
 public:
  virtual ~DataBase() = default;

  // Replace the common or the base layer by a copy of `bag` (not merged).
  virtual void SetCommonProperties(PropertiesBase* bag) = 0;
  virtual void SetBaseProperties(PropertiesBase* bag) = 0;
  // Adds the shared data to `eventBag`, overwriting members of the same name.
  virtual void FillEvent(PropertiesBase* eventBag) = 0;

 protected:
  DataBase() = default;
  DataBase(const DataBase&) = default;
  DataBase& operator=(const DataBase&) = default;
};

}  // namespace telemetry
