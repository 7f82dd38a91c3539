#pragma once
// Keeping the child's picture: "save" in the colouring scene (both modes)
// writes the layer, without its buttons and tool pictures and with the
// maker's logo, as the next numbered PNG into the writable directory, then
// returns to the main menu.
//
// The store: n.png for n = 1, 2, ... directly in the writable directory;
// "saveDraw" (integer) is the highest number ever given, so a deleted
// drawing's number is never given again (nor one a file still has, should the
// counter ever be behind the files); "new" (boolean) says a drawing was saved
// since the gallery was last opened.
//
// The picture is fixed at the moment of the press. It is encoded and written
// in the background (atomically: a temporary name in the same folder, flushed,
// renamed), so no frame waits for it; "new" is set once the file is in place,
// and the scene change waits for the write when it is not done after 0.2 s.
// A write that fails leaves no file, logs one line naming the file and the
// reason, and leaves "new" as it was; its number stays used.
#include <string>
#include <vector>

class ColourAndFreeDrawingScene;

constexpr const char* kSaveCounterKey = "saveDraw";
constexpr const char* kNewDrawingKey = "new";
constexpr const char* kSaveSound = "sounds/photo.mp3";
constexpr const char* kSaveLogo = "gameSave/tumbleNook.png";
constexpr float kSaveLogoScale = 0.7f;
constexpr float kSaveLogoX = 200.0f, kSaveLogoY = 100.0f;
constexpr float kSaveReturnDelaySeconds = 0.2f;

void saveDrawing(ColourAndFreeDrawingScene* scene);

// The full path of drawing n: the writable directory followed by "n.png".
std::string savedDrawingPath(int number);
// The numbers 1..upTo that have a file in the store, in increasing order,
// from one listing of the writable directory. Only names as "%d.png" writes
// them count (no sign, no leading zero); a folder of such a name does not.
std::vector<int> savedDrawingNumbers(int upTo);
// Removes what saves cut short (the app killed in the middle of a write) left
// under their temporary names ("n.png.tmp" and six characters): nothing reads
// them, and they would stay for ever. Done on the background writer after
// every write asked for before, so no write of this run is touched.
void removeInterruptedSaves();
