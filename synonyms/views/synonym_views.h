#pragma once
// The wxWidgets views of the synonym windows: the suggestions frame and the
// modal confirm dialog. They mirror the models and forward user events.

#include <functional>
#include <memory>

class wxWindow;
class wxFrame;

namespace vm::synonyms {
class frmSuggestions;
}

namespace vm::synonyms::views {

// The views of one suggestions window, with the confirm-window presenter
// installed into its lookup.
class SynonymViews {
  public:
    virtual ~SynonymViews() = default;
    // Mirrors the model into the widgets now.
    virtual void Sync() = 0;
    // The suggestions frame (owned by wx; destroyed with its parent or at exit).
    virtual wxFrame* SuggestionsFrame() = 0;
};

// Creates the suggestions frame for model (child of parent, may be null) and
// a presenter that shows its confirm windows as modal dialogs. After each
// user event the frame runs afterEvent (which must sync this view too, as
// every window of the program may have changed), or only syncs itself when
// none is given. The model's onChanged and confirm presenter point at the
// returned object: keep it alive as long as the model.
std::unique_ptr<SynonymViews> CreateSynonymViews(frmSuggestions& model, wxWindow* parent,
                                                 std::function<void()> afterEvent = {});

}  // namespace vm::synonyms::views
