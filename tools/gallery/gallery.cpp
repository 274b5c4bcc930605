// The gallery's window, controls, views, dialogs and menu.
#include "tools/gallery/gallery.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/controls/about_dialog.h"
#include "toolkit/controls/agent_instructions_dialog.h"
#include "toolkit/controls/audio_meter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/modal_dialog.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/shortcut_capture_dialog.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/status_bar.h"
#include "toolkit/controls/tag_dialog.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/text_dialogs.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_keys.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_node.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/element/panels/stack_panel.h"

namespace vesk::gallery {

namespace {

using vx::ui::Element;
using vx::ui::Orientation;

// Menu commands.
enum Command : int {
  // Starts at 1 because the Recent item, which just holds a submenu, uses 0.
  kNew = 1,
  kOpen,
  kRecentNotes,
  kRecentTodo,
  kDeleteTicket,
  kExit,
  kAbout,
  kShortcuts,
};

// The window's root: the columns of controls fill it, and each dialog
// covers all of it while open.
class Stage final : public Element {
 public:
  // Gives every child the same full rectangle, so the columns and the dialogs overlap instead of
  // sharing the space.
  void ArrangeChildren(const vx::Rect& content) override {
    for (const auto& child : Children()) child->Arrange(content);
  }
};

// A row of columns that shares the width out evenly.
class Columns final : public Element {
 public:
  void ArrangeChildren(const vx::Rect& content) override {
    const auto& children = Children();
    // Without this, size() - 1 would wrap around for an empty row and the width would be divided
    // by zero.
    if (children.empty()) return;
    const float gap = 16;
    // For three columns in a width of 932, the two gaps take 32 and each column gets 300, placed
    // at offsets 0, 316 and 632.
    const float width = (content.width - gap * static_cast<float>(children.size() - 1)) /
                        static_cast<float>(children.size());
    float x = content.x;
    for (const auto& child : children) {
      child->Arrange({x, content.y, width, content.height});
      x += width + gap;
    }
  }
};

// A row of radio buttons that keeps one checked: checking one unchecks the
// others. The group is one Tab stop, its checked button (the first while
// none is), and the arrow keys move the focus to the previous or next
// button (wrapping) and check it, as the desktop's radio groups do.
class RadioGroup final : public vx::ui::StackPanel {
 public:
  // Takes over the ChangeCallback of each button. Replacing that callback later would stop the
  // button from unchecking the others.
  explicit RadioGroup(std::vector<std::shared_ptr<vx::ui::RadioButton>> buttons)
      : StackPanel(Orientation::Horizontal), buttons_(std::move(buttons)) {
    SetSpacing(12);
    for (const auto& button : buttons_) {
      AddChild(button);
      // A raw pointer, since the callback is stored in the button itself; a shared_ptr here would
      // make the button keep itself alive.
      vx::ui::RadioButton* checked = button.get();
      button->ChangeCallback = [this, checked](bool on) {
        // A button being unchecked needs no work: the group reacts when one turns on.
        if (!on) return;
        for (const auto& other : buttons_)
          if (other.get() != checked && other->Checked) {
            // The field is written directly, so the repaint has to be requested by hand.
            other->Checked = false;
            other->Invalidate(vx::ui::kDirtyPaint);
          }
        // The Tab stop follows the checked button, so this runs after the others are unchecked.
        KeepOneTabStop();
      };
    }
    KeepOneTabStop();
  }

  // Moves from the focused button in the arrow's direction to the next one that accepts the focus,
  // then checks it. Keys with modifiers, other keys, and arrows while no button has the focus
  // return false and stay available to others.
  bool OnKeyDown(const vx::ui::KeyEvent& event) override {
    if (event.modifiers != 0 || buttons_.empty()) return false;
    int step = 0;
    if (event.virtual_key == vx::ui::kKeyLeft || event.virtual_key == vx::ui::kKeyUp) step = -1;
    if (event.virtual_key == vx::ui::kKeyRight || event.virtual_key == vx::ui::kKeyDown) step = 1;
    if (step == 0) return false;
    const int count = static_cast<int>(buttons_.size());
    for (int i = 0; i < count; ++i) {
      if (!buttons_[i]->HasFocus()) continue;
      // Tries each other button at most once, so the search ends even when the rest are disabled.
      for (int moved = 1; moved < count; ++moved) {
        // The C++ remainder keeps the sign of a negative number, hence the added count. With three
        // buttons, stepping left from index 0 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2, the last
        // button.
        vx::ui::RadioButton& next = *buttons_[((i + step * moved) % count + count) % count];
        // Focus comes before the check, so a button that refuses the focus is skipped and stays
        // unchecked.
        if (!next.IsEffectivelyEnabled() || !next.Focus()) continue;
        next.Check();
        return true;
      }
      // The key counts as handled even when no other button could take the focus, so it does not
      // go on to another handler.
      return true;
    }
    return false;
  }

 private:
  // Makes the first checked button the Tab stop, or the first button while none is checked, and
  // clears the stop on the rest. For an empty group both iterators are the end and the loop does
  // nothing.
  void KeepOneTabStop() {
    const auto checked = std::find_if(buttons_.begin(), buttons_.end(), [](const auto& b) { return b->Checked; });
    const auto stop = checked != buttons_.end() ? checked : buttons_.begin();
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it) (*it)->SetTabStop(it == stop);
  }

  std::vector<std::shared_ptr<vx::ui::RadioButton>> buttons_;
};

// A dock panel with a text box in it.
class NotesPanel final : public vx::ui::dock::DockablePanel {
 public:
  NotesPanel(std::wstring id, std::wstring title) : DockablePanel(std::move(id), std::move(title)) {
    auto box = std::make_shared<vx::ui::TextBox>();
    // Reads Title() because the title parameter has already been moved into the base class. The
    // Editor panel's box is named "Editor notes".
    box->SetAccessibleName(Title() + L" notes", /*literal=*/true);
    AddChild(box);
  }
};

std::shared_ptr<vx::ui::StackPanel> Column() {
  auto column = std::make_shared<vx::ui::StackPanel>(Orientation::Vertical);
  column->SetSpacing(6);
  return column;
}

// Returns the element with its concrete type, so callers can create and name a control in one
// expression and still use its own methods. A null name leaves the accessible name untouched.
template <class T>
std::shared_ptr<T> Named(std::shared_ptr<T> element, const wchar_t* automation_id, const wchar_t* name) {
  element->SetName(automation_id);
  if (name) element->SetAccessibleName(name, /*literal=*/true);
  return element;
}

// Builds the tree from the leaves up: the children are made first and passed in, so their links to
// the parent can only be set here, once the parent exists.
std::shared_ptr<vx::ui::TreeNode> Node(std::wstring id, std::wstring text,
                                       std::vector<std::shared_ptr<vx::ui::TreeNode>> children = {}) {
  auto node = std::make_shared<vx::ui::TreeNode>();
  node->id = std::move(id);
  node->text = std::move(text);
  node->literal = true;
  node->selectable = true;
  node->children = std::move(children);
  for (auto& child : node->children) child->parent = node;
  return node;
}

}  // namespace

// Owns the window and what its callbacks need later. Those callbacks hold a reference to this
// object, so it must keep its address for as long as the window lives; SetUp therefore allocates
// it on the heap.
struct Gallery {
  // Declared before the window so that it outlives the dock host.
  vx::ui::dock::PanelRegistry registry;
  // Members are destroyed in reverse order: the pointers below let go first, then the window goes,
  // and the registry last.
  std::unique_ptr<vx::ui::Window> window;
  std::shared_ptr<vx::ui::Label> status;
  std::shared_ptr<vx::ui::ConfirmationDialog> confirmation;
  // Asks before an unsaved document of the strip closes.
  std::shared_ptr<vx::ui::ConfirmationDialog> close_unsaved;
  std::shared_ptr<vx::ui::ModalDialog> progress;
  std::shared_ptr<vx::ui::AboutDialog> about;
  std::shared_ptr<vx::ui::ShortcutsDialog> shortcuts;
  std::shared_ptr<vx::ui::TagDialog> tags;
  std::shared_ptr<vx::ui::PromptDialog> prompt;
  std::shared_ptr<vx::ui::TextAreaDialog> text_dialog;
  std::shared_ptr<vx::ui::ShortcutCaptureDialog> shortcut_capture;
  std::shared_ptr<vx::ui::AgentInstructionsDialog> agent;

  // The key of the Play command that "Set shortcut" changes.
  std::wstring play_key = L"Space";

  // Needs status to be set. SetUp creates the label before it installs the callbacks that call
  // this.
  void Say(const std::wstring& text) { status->SetText(L"Status: " + text); }
};

vx::ui::Window& WindowOf(Gallery& gallery) { return *gallery.window; }

// Defined here because deleting a Gallery needs its complete type, which this source file
// provides.
void GalleryDeleter::operator()(Gallery* gallery) const { delete gallery; }

// Builds the three columns and the dialogs, puts them under one stage, then attaches the dock
// handlers and the menu. Returns null if the window cannot be made.
GalleryPtr SetUp(int width, int height) {
  GalleryPtr gallery(new Gallery);
  // The callbacks below capture this reference. It stays valid when the returned pointer is moved,
  // because the object itself does not move.
  Gallery& g = *gallery;
  g.window = std::make_unique<vx::ui::Window>();
  if (!g.window->CreateWithDefaults(L"Gallery", width, height)) return nullptr;

  // ---- The stock controls ----
  auto controls = Column();
  auto name = Named(std::make_shared<vx::ui::TextBox>(), L"GalleryName", L"Name");
  auto notes = Named(std::make_shared<vx::ui::TextArea>(), L"GalleryNotes", L"Notes");
  notes->SetText(L"First line of the notes.\nSecond line.", false);
  auto count = Named(std::make_shared<vx::ui::NumericField>(), L"GalleryCount", L"Count");
  count->SetRange(0, 99);
  count->SetValue(3, false);
  auto time = Named(std::make_shared<vx::ui::TimecodeField>(), L"GalleryTime", L"Start time");
  auto colour = Named(std::make_shared<vx::ui::ComboBox>(), L"GalleryColour", nullptr);
  colour->SetItems({L"Red", L"Green", L"Blue"});
  colour->SetSelectedIndex(0, false);
  auto level = Named(std::make_shared<vx::ui::Slider>(), L"GalleryLevel", L"Level");
  level->Maximum = 100;
  auto loop = Named(std::make_shared<vx::ui::CheckBox>(L"Loop"), L"GalleryLoop", nullptr);
  auto mono = Named(std::make_shared<vx::ui::RadioButton>(L"Mono"), L"GalleryMono", nullptr);
  auto stereo = Named(std::make_shared<vx::ui::RadioButton>(L"Stereo"), L"GalleryStereo", nullptr);
  // Set before the RadioGroup is built, so that its constructor finds Mono checked and makes it
  // the Tab stop.
  mono->Checked = true;
  auto channels = Named(std::make_shared<RadioGroup>(std::vector<std::shared_ptr<vx::ui::RadioButton>>{mono, stereo}),
                        L"GalleryChannels", L"Channels");
  auto view = Named(std::make_shared<vx::ui::SegmentedControl>(std::vector<std::wstring>{L"Day", L"Week", L"Month"}),
                    L"GalleryPeriod", L"Period");
  auto done = Named(std::make_shared<vx::ui::ProgressBar>(), L"GalleryDone", L"Done");
  done->SetValue(0.4f);
  auto meter = Named(std::make_shared<vx::ui::AudioMeter>(), L"GalleryMeter", L"Output level");
  auto picker = Named(std::make_shared<vx::ui::ColorPicker>(), L"GalleryTint", L"Tint");
  g.status = std::make_shared<vx::ui::Label>(L"Status: ready");
  g.status->SetName(L"GalleryStatus");
  level->ValueChangedCallback = [&g](float value) {
    // The cast drops the fraction: a value of 37.9 is reported as "level 37".
    g.Say(L"level " + std::to_wstring(static_cast<int>(value)));
  };
  loop->ChangeCallback = [&g](bool on) { g.Say(on ? L"loop on" : L"loop off"); };
  // This is the order of the controls in the first column. The colour picker is left out here and
  // goes under the dialog buttons instead.
  for (const std::shared_ptr<Element>& control :
       std::vector<std::shared_ptr<Element>>{std::make_shared<vx::ui::Label>(L"Name"), name, notes, count, time,
                                            colour, level, loop, channels, view, done, meter, g.status})
    controls->AddChild(control);

  // ---- The dialogs, each behind a button ----
  auto buttons = Column();
  g.confirmation = Named(std::make_shared<vx::ui::ConfirmationDialog>(), L"ConfirmationDialog", nullptr);
  g.progress = std::make_shared<vx::ui::ModalDialog>();
  g.about = std::make_shared<vx::ui::AboutDialog>();
  g.about->SetInfo(L"Gallery", L"Every stock control and dialog", L"One window of each control the toolkit offers.",
                   {{L"Toolkit notes", L"https://example.org/toolkit"}}, L"");
  g.shortcuts = std::make_shared<vx::ui::ShortcutsDialog>();
  g.shortcuts->SetSections({{L"File", {{L"Ctrl+N", L"New"}, {L"Ctrl+O", L"Open"}, {L"Del", L"Delete ticket"}}},
                            {L"Help", {{L"F10", L"Menu bar"}, {L"F6", L"Next dock group"}}}});
  g.tags = std::make_shared<vx::ui::TagDialog>();
  g.prompt = std::make_shared<vx::ui::PromptDialog>();
  g.text_dialog = std::make_shared<vx::ui::TextAreaDialog>();
  g.shortcut_capture = std::make_shared<vx::ui::ShortcutCaptureDialog>();
  g.agent = std::make_shared<vx::ui::AgentInstructionsDialog>();
  g.shortcut_capture->onApply = [&g](std::optional<vx::ui::KeyChord> chord) -> std::optional<std::wstring> {
    // No chord clears the key to an empty string. The "Set shortcut" button reads play_key when it
    // is clicked, so the dialog opens with the latest choice.
    g.play_key = chord ? vx::ui::FormatKeyChord(*chord) : std::wstring();
    return std::nullopt;
  };
  g.confirmation->onConfirm = [&g] { g.Say(L"ticket deleted"); };
  g.confirmation->onCancel = [&g] { g.Say(L"kept the ticket"); };
  // Kept in a variable because both the "Delete ticket" button and the menu command of that name
  // open this dialog.
  auto open_confirmation = [&g] {
    g.confirmation->OpenDestructive(L"Delete the ticket?", L"Its firmware is lost.", L"Delete", L"Keep");
  };
  struct Opener {
    const wchar_t* label;
    std::function<void()> open;
  };
  const Opener openers[] = {
      {L"Delete ticket", open_confirmation},
      {L"Progress", [&g] { g.progress->Open(L"Scanning", L"Reading the library."); }},
      {L"About", [&g] { g.about->Open(); }},
      {L"Keyboard shortcuts", [&g] { g.shortcuts->Open(); }},
      {L"Tags", [&g] { g.tags->Open(L"Tags", {L"draft"}, {L"draft", L"final"}, {}, false); }},
      {L"Rename", [&g] { g.prompt->Open(L"Rename", L"New name", L"intro.wav"); }},
      {L"Edit notes", [&g] { g.text_dialog->Open(L"Notes", L"The notes", L"", L"Write here", false); }},
      {L"Set shortcut", [&g] { g.shortcut_capture->Open(L"Play", g.play_key); }},
      {L"Agent instructions", [&g] { g.agent->Open(); }},
  };
  for (const Opener& opener : openers) {
    auto button = std::make_shared<vx::ui::Button>(opener.label);
    // The button gets its own copy of the function, since the openers array ends with SetUp.
    button->ClickCallback = opener.open;
    buttons->AddChild(button);
  }

  // ---- The collection views ----
  auto views = Column();
  auto list = Named(std::make_shared<vx::ui::ListView>(), L"GalleryFiles", L"Files");
  // Static, so the cell callback can read it without a capture after SetUp has returned.
  static const std::vector<std::wstring> kFiles = {L"intro.wav", L"verse.wav", L"chorus.wav", L"outro.wav"};
  list->columns = {{.key = L"name", .title = L"Name", .width = 160, .flexible = true}};
  // cellText indexes kFiles without a bounds check, so the row count must match its size.
  list->rowCount = kFiles.size();
  list->cellText = [](std::size_t row, const std::wstring&) { return kFiles[row]; };
  list->cellTextIsLiteral = [](std::size_t, const std::wstring&) { return true; };
  auto tree = Named(std::make_shared<vx::ui::TreeView>(), L"GalleryLibrary", L"Library");
  tree->SetRootNodes({Node(L"music", L"Music", {Node(L"jazz", L"Jazz"), Node(L"folk", L"Folk")}),
                      Node(L"voice", L"Voice", {Node(L"memos", L"Memos")})});
  tree->SetSelectedId(L"music", false);
  auto strip = std::make_shared<vx::ui::DocumentStrip>();
  strip->SetDocuments({{.id = 1, .title = L"intro.wav", .path = L"/tmp/intro.wav", .closable = true},
                       {.id = 2, .title = L"verse.wav", .path = L"/tmp/verse.wav", .unsaved = true, .closable = true}});
  strip->ActivateDocumentAt(0);
  // An unsaved document closes only once the user says its changes may go.
  g.close_unsaved = Named(std::make_shared<vx::ui::ConfirmationDialog>(), L"CloseUnsavedDialog", nullptr);
  // True lets the close go ahead, false holds it back. Document 1 is saved and closes at once.
  // Document 2 is unsaved, so the dialog opens and the request is refused for now; confirming
  // clears the unsaved mark and requests the close again, which then passes. The strip is captured
  // as a raw pointer because it stores this handler itself.
  strip->onCloseRequested = [&g, strip = strip.get()](std::uint64_t id) {
    vx::ui::DocumentStrip::Document* document = strip->FindDocument(id);
    if (!document || !document->unsaved) return true;
    // Replaced on each request, so the shared dialog acts on the document asked about last. The
    // document is looked up again by id because it may be gone, or its address changed, by the
    // time the user answers.
    g.close_unsaved->onConfirm = [strip, id] {
      if (vx::ui::DocumentStrip::Document* closing = strip->FindDocument(id)) {
        // Must be cleared before the new request, or the handler would ask the same question
        // again.
        closing->unsaved = false;
        strip->RequestCloseDocument(id);
      }
    };
    g.close_unsaved->OpenDestructive(L"Close " + document->title + L" without saving?",
                                     L"Its unsaved changes are lost.", L"Close", L"Keep");
    return false;
  };
  auto tabs = Named(std::make_shared<vx::ui::TabBar>(std::vector<std::wstring>{L"Mix", L"Edit", L"Export"}),
                    L"GalleryTabs", L"Sections");
  auto dock = std::make_shared<vx::ui::dock::DockHost>();
  dock->SetAccessibleName(L"Notes dock", /*literal=*/true);
  vx::ui::dock::DockManager& manager = dock->Manager();
  for (const wchar_t* id : {L"Editor", L"Console"}) {
    // Each id also serves as the title and as the key in manager.panels, and the tabs node below
    // names the panels by it.
    g.registry.panels.push_back({.id = id, .title = id, .factory = {}});
    manager.panels[id] = std::make_shared<NotesPanel>(id, id);
  }
  // A pointer into the Gallery, which is why the registry has to outlive the dock host.
  manager.registry = &g.registry;
  dock->SetRoot(vx::ui::dock::MakeTabsNode({L"Editor", L"Console"}, 0));
  auto status_bar = std::make_shared<vx::ui::StatusBar>();
  // Fixed text that matches the four entries of kFiles; it does not follow the list if that
  // changes.
  status_bar->SetMessage(L"4 files", true);
  for (const std::shared_ptr<Element>& element :
       std::vector<std::shared_ptr<Element>>{list, tree, strip, tabs, dock, status_bar})
    views->AddChild(element);
  list->SetExplicitSize(0, 120);
  tree->SetExplicitSize(0, 130);
  dock->SetExplicitSize(0, 140);

  auto columns = std::make_shared<Columns>();
  columns->SetMargins({16, 16, 16, 16});
  // Added after the opener buttons, so the picker sits at the bottom of the third column.
  buttons->AddChild(picker);
  columns->AddChild(controls);
  columns->AddChild(views);
  columns->AddChild(buttons);
  auto stage = std::make_shared<Stage>();
  stage->AddChild(columns);
  // A new dialog must be listed here as well as created above, because the stage arranges just its
  // own children.
  for (const std::shared_ptr<Element>& dialog : std::vector<std::shared_ptr<Element>>{
           g.confirmation, g.close_unsaved, g.progress, g.about, g.shortcuts, g.tags, g.prompt, g.text_dialog, g.shortcut_capture,
           g.agent})
    stage->AddChild(dialog);
  g.window->SetContent(stage);
  // A raw pointer is enough, as the dock lives in the element tree that the window holds through
  // its content.
  g.window->SetFrameCallback([host = dock.get()](double seconds) { host->Update(seconds); });
  g.window->SetUnhandledKeyHandler([host = dock.get()](const vx::ui::KeyEvent& event, bool press) {
    // Key releases return false without reaching the dock.
    return press && vx::ui::dock::HandleDockKey(*host, event);
  });
  vx::ui::dock::GiveDockKeysToFloatingWindows(manager);

  // ---- The menu ----
  using vx::ui::MenuItem;
  // An ampersand marks the letter that picks an item from the keyboard, and the text after a tab
  // is its shortcut label. The numbers passed here come back as the command in the handler below.
  g.window->SetMenuBar(
      {vx::ui::MenuSpec{L"&File",
                        {MenuItem(kNew, L"&New\tCtrl+N"), MenuItem(kOpen, L"&Open\tCtrl+O"),
                         MenuItem(0, L"&Recent", {MenuItem(kRecentNotes, L"notes.txt"), MenuItem(kRecentTodo, L"todo.txt")}),
                         MenuItem(), MenuItem(kDeleteTicket, L"&Delete ticket\tDel"), MenuItem(),
                         MenuItem(kExit, L"E&xit\tAlt+F4")}},
       vx::ui::MenuSpec{L"&Help", {MenuItem(kAbout, L"&About"), MenuItem(kShortcuts, L"&Keyboard shortcuts")}}},
      [&g, open_confirmation](int command) {
        switch (command) {
          case kNew: g.Say(L"new"); break;
          case kOpen: g.Say(L"open"); break;
          case kRecentNotes: g.Say(L"notes.txt"); break;
          case kRecentTodo: g.Say(L"todo.txt"); break;
          case kDeleteTicket: open_confirmation(); break;
          // Asks the window to close instead of destroying it while its own menu handler is still
          // running.
          case kExit: g.window->RequestClose(); break;
          case kAbout: g.about->Open(); break;
          case kShortcuts: g.shortcuts->Open(); break;
          // Takes 0, the number of the Recent item, and any other number without a case.
          default: break;
        }
      });
  // Comes after SetContent, so the name box is already part of the window when it receives the
  // focus.
  g.window->SetFocusedElement(name.get());
  return gallery;
}

}  // namespace vesk::gallery
