// What the folder options window's buttons do to the storage folder.
#include "FolderActions.h"

#include "ConfirmedAction.h"
#include "Names.h"

namespace orvak {

void CreateStorageFolder(Platform& platform)
{
    // The success box belongs to MakeFolder alone: when that throws, a caller using runReported
    // shows the error box instead.
    runConfirmed(
        platform,
        {QStringLiteral("A folder will be created in your program files, are you sure "
                        "you want to continue?"),
         QStringLiteral("Create folder")},
        [&] { platform.MakeFolder(StorageFolder); },
        Message{QStringLiteral("The folder was successfully created"),
                QStringLiteral("Create folder successful")});
}

void OpenStorageFolder(Platform& platform)
{
    platform.LaunchCommand(ExplorerCommand + StorageFolder, SW_SHOWNORMAL);
}

void EmptyStorageFolder(Platform& platform)
{
    // The pattern ends in *.*, so it names what lies inside the folder and not the folder itself,
    // which stays in place for later saves.
    runConfirmed(
        platform,
        {QStringLiteral("The files in the Orvak HTML editor folder will be removed, are "
                        "you sure you want to continue?"),
         QStringLiteral("Empty")},
        [&] { platform.DeleteFiles(StorageFilePattern); },
        Message{QStringLiteral("The folder was successfully emptied"),
                QStringLiteral("Empty successful")});
}

void RemoveStorageFolder(Platform& platform)
{
    // Nothing is deleted beforehand here. A folder that still holds something is reported as
    // FailureCause::NotEmpty, whose advice points to the button that removes the files too.
    runConfirmed(
        platform,
        {QStringLiteral("The storage folder will be removed, are you sure you want to "
                        "continue?"),
         QStringLiteral("Remove folder")},
        [&] { platform.RemoveFolder(StorageFolder); },
        Message{QStringLiteral("The storage folder was successfully removed"),
                QStringLiteral("Remove Successful")});
}

void RemoveStorageFolderAndFiles(Platform& platform)
{
    runConfirmed(
        platform,
        {QStringLiteral("The storage folder and the files in it will be removed, are "
                        "you sure you want to continue?"),
         QStringLiteral("Remove folder and files")},
        [&] {
            // The files go first because a folder with contents is refused. If this call throws,
            // RemoveFolder is not reached and the folder stays.
            platform.DeleteFiles(StorageFilePattern);
            // A subfolder can still make this fail after the files are gone; the deletion is not
            // rolled back.
            platform.RemoveFolder(StorageFolder);
        },
        Message{QStringLiteral("The storage folder and the files in it were "
                               "successfully removed"),
                QStringLiteral("Remove Successful")});
}

} // namespace orvak
