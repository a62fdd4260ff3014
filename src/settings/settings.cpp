// settings.cpp: the settings record and presets (see settings.h).
#include "settings/settings.h"

namespace settings {

VectorSettings gVectorSettings;
PresetState gPresets;
std::string gDataFolder;

void ResetSettings() {
  gVectorSettings = kArchitecturalValues;
  gPresets = PresetState{};
  for (int i = 0; i < kFilePresets; ++i) gPresets.PresetPaths[std::size_t(i)] = kPresetTable[i].fileName;
}

}  // namespace settings
