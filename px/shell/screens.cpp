// The copies between the built-in pictures, the snapshot and the text
// screen, and the F1 key list. The pictures themselves are generated from
// their sources in px/shell/screens/.
#include "px/shell/screens.h"

#include "px/sys/services.h"

namespace px {

std::array<uint8_t, kScreenBytes> SaveArea{};

void SaveSnapshot() { MoveBytes(TextScreen(), SaveArea.data(), kScreenBytes); }
void RestoreSnapshot() { MoveBytes(SaveArea.data(), TextScreen(), kScreenBytes); }
void ShowMainScreen() { MoveBytes(MainScreen.data(), TextScreen(), kScreenBytes); }
void ShowHelpScreen() { MoveBytes(HelpScreen.data(), TextScreen(), kScreenBytes); }
void ShowExitScreen() { MoveBytes(ExitScreen.data(), TextScreen(), kExitScreenBytes); }

void ShowHelp() {
    ShowHelpScreen();
    for (;;) {
        if (KeyPressed()) {
            ReadKey();
            return;
        }
        if (LeftButtonDown()) {
            WaitButtonsReleased();
            return;
        }
        if (RightButtonDown()) {
            WaitRightReleased();
            return;
        }
        ReleaseTimeSlice();
    }
}

}  // namespace px
