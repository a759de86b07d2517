#pragma once

// What the graph option dialogs and the data appearance forms need of the graph whose settings
// they edit. The dialogs take the settings bundle itself by reference and change it directly;
// through this they only ask the graph to show the change or to save and load its settings
// file. The graph control implements it; tests record the calls. GUI thread only.
class IGraphDialogHost {
public:
    virtual ~IGraphDialogHost() = default;

    // Redraws the graph at once from its settings, making first the plot window that the
    // settings ask for (a changed graph style takes effect here).
    virtual void Refresh() = 0;
    // Marks the graph for a repaint in the next paint cycle.
    virtual void Invalidate() = 0;
    // Asks for a file and writes the graph's settings file into it; nothing on a cancel.
    virtual void SaveSettings() = 0;
    // Asks for a settings file and applies it to the graph, then redraws it.
    virtual void LoadSettings() = 0;
};
