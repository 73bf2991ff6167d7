#pragma once

#include "Platform.h"

namespace orvak {

// The operations on the storage folder. All but OpenStorageFolder ask first and report
// success in an OK box.
void CreateStorageFolder(Platform& platform);
void OpenStorageFolder(Platform& platform);
void EmptyStorageFolder(Platform& platform);
void RemoveStorageFolder(Platform& platform);
void RemoveStorageFolderAndFiles(Platform& platform);

} // namespace orvak
