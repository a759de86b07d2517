#pragma once

#include <memory>

class PeripheryWindows;
struct MainWindowParts;

// Fills the main window's tool-window openers with the windows this program has, handing each
// window family the parts of the window it opens on; each family adds its installer here.
// Runs once, after the window's pages and channels exist. Returns the periphery it made,
// which the window keeps.
std::unique_ptr<PeripheryWindows> InstallToolWindows(const MainWindowParts& parts);
