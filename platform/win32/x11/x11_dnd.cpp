// XDND with other clients, both sides, over the selection client.
//
// Target: XdndEnter makes a data object whose file list is fetched from the
// XdndSelection when a drop target first asks for it; XdndPosition moves the
// drag over the program's drop targets and answers XdndStatus; XdndDrop drops
// and answers XdndFinished; XdndLeave leaves. Source: the selection client
// owns XdndSelection with the drag's uri-list; the drag loop tells this side
// where the pointer is over another client's window.
#include "platform/win32/x11/x11_dnd.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/drag_tracker.h"
#include "platform/win32/ole.h"
#include "platform/win32/x11/x11_selection.h"

namespace win32::x11 {
namespace {

constexpr std::size_t kListLimit = 16u << 20;  // a dropped uri-list, UTF-8 bytes
constexpr std::size_t kMaxTypes = 256;         // types read from a source's list
constexpr int kStatusWaitMs = 200;             // for a target's answer to a position
constexpr int kFinishWaitMs = 5000;            // for a target to take the data
constexpr DWORD kAllEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// The XDND actions and the drop effects they are.
struct Actions {
  unsigned long copy, move, link;
  explicit Actions(const unsigned long (&atoms)[3]) : copy(atoms[0]), move(atoms[1]), link(atoms[2]) {}
  // Another action (ask, private) counts as a copy.
  DWORD EffectOf(unsigned long action) const {
    return action == move ? DROPEFFECT_MOVE : action == link ? DROPEFFECT_LINK : DROPEFFECT_COPY;
  }
  // The action of an effect, the wanted one when the effect includes it.
  unsigned long ActionOf(DWORD effect, unsigned long wanted = 0) const {
    if (wanted && (effect & EffectOf(wanted))) return wanted;
    if (effect & DROPEFFECT_COPY) return copy;
    if (effect & DROPEFFECT_MOVE) return move;
    if (effect & DROPEFFECT_LINK) return link;
    return 0;
  }
};

void InternActions(SelectionClient* s, unsigned long (&atoms)[3]) {
  atoms[0] = s->Intern("XdndActionCopy");
  atoms[1] = s->Intern("XdndActionMove");
  atoms[2] = s->Intern("XdndActionLink");
}

}  // namespace

struct XdndTarget::Drag {
  // The file list is read from the XdndSelection (with the time of the
  // latest message) when a drop target first asks for it, even one that
  // keeps the data object past the drag.
  Drag(SelectionClient* selection, unsigned long source_window, bool has_files)
      : source(source_window), files(has_files), time(std::make_shared<unsigned long>(0)),
        data(detail::NewFileListData([selection, time = time] { return Fetch(selection, *time); })),
        tracker(data, kAllEffects) {}
  ~Drag() {
    tracker.Leave();
    data->Release();
  }
  static std::vector<std::wstring> Fetch(SelectionClient* selection, unsigned long time) {
    std::string list;
    std::vector<std::wstring> paths;
    if (selection->Convert(selection->Intern("XdndSelection"), selection->Intern("text/uri-list"), time,
                           kListLimit, &list))
      ParseUriList(list, &paths);
    return paths;
  }
  unsigned long source;
  bool files;
  std::shared_ptr<unsigned long> time;
  IDataObject* data;  // one reference, dropped after the tracker's last use
  detail::DragTracker tracker;
  POINT last{};
  DWORD effect = DROPEFFECT_NONE;
};

XdndTarget::XdndTarget(SelectionClient* selection) : selection_(selection) {
  aware_ = selection->Intern("XdndAware");
  enter_ = selection->Intern("XdndEnter");
  position_ = selection->Intern("XdndPosition");
  leave_ = selection->Intern("XdndLeave");
  drop_ = selection->Intern("XdndDrop");
  status_ = selection->Intern("XdndStatus");
  finished_ = selection->Intern("XdndFinished");
  type_list_ = selection->Intern("XdndTypeList");
  uri_list_ = selection->Intern("text/uri-list");
  InternActions(selection, actions_);
}

XdndTarget::~XdndTarget() = default;

bool XdndTarget::Handles(unsigned long type) const {
  return type == enter_ || type == position_ || type == leave_ || type == drop_;
}

void XdndTarget::Handle(unsigned long window, unsigned long type, const long (&l)[5]) {
  const auto source = static_cast<unsigned long>(l[0]);
  Actions actions(actions_);
  if (type == enter_) {
    drag_.reset();
    int version = static_cast<int>((static_cast<unsigned long>(l[1]) >> 24) & 0xFF);
    if (version < 3) return;  // too old to speak to
    std::vector<unsigned long> types;
    if (l[1] & 1) {
      types = selection_->AtomList(source, type_list_, kMaxTypes);
    } else {
      for (int i = 2; i < 5; ++i)
        if (l[i]) types.push_back(static_cast<unsigned long>(l[i]));
    }
    bool files = std::find(types.begin(), types.end(), uri_list_) != types.end();
    drag_ = std::make_unique<Drag>(selection_, source, files);
    return;
  }
  if (!drag_ || drag_->source != source) return;  // not the drag that entered
  if (type == position_) {
    const auto xy = static_cast<unsigned long>(l[2]);
    drag_->last = POINT{static_cast<LONG>(static_cast<std::int16_t>(xy >> 16)),
                        static_cast<LONG>(static_cast<std::int16_t>(xy & 0xFFFF))};
    *drag_->time = static_cast<unsigned long>(l[3]);
    drag_->effect = drag_->files ? drag_->tracker.Move(drag_->last, MK_LBUTTON) : DROPEFFECT_NONE;
    unsigned long action = actions.ActionOf(drag_->effect, static_cast<unsigned long>(l[4]));
    // Accepted or not, with every move reported (an empty rectangle).
    const long status[5] = {static_cast<long>(window), (action ? 1 : 0) | 2, 0, 0, static_cast<long>(action)};
    selection_->SendMessage(source, status_, status);
  } else if (type == leave_) {
    drag_.reset();
  } else if (type == drop_) {
    *drag_->time = static_cast<unsigned long>(l[2]);
    DWORD effect = DROPEFFECT_NONE;
    bool dropped = drag_->effect != DROPEFFECT_NONE && drag_->tracker.Drop(drag_->last, 0, &effect);
    unsigned long action = dropped ? actions.ActionOf(effect) : 0;
    const long finished[5] = {static_cast<long>(window), action ? 1 : 0, static_cast<long>(action), 0, 0};
    drag_.reset();
    selection_->SendMessage(source, finished_, finished);
  }
}

XdndSource::XdndSource(SelectionClient* selection, IDataObject* data, DWORD allowed)
    : selection_(selection), allowed_(allowed) {
  enter_ = selection->Intern("XdndEnter");
  position_ = selection->Intern("XdndPosition");
  leave_ = selection->Intern("XdndLeave");
  drop_ = selection->Intern("XdndDrop");
  uri_list_ = selection->Intern("text/uri-list");
  InternActions(selection, actions_);
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  if (data->GetData(&format, &medium) != S_OK) return;
  std::vector<std::wstring> files;
  auto drop = static_cast<HDROP>(medium.hGlobal);
  UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    if (!name.empty()) files.push_back(name);
  }
  ReleaseStgMedium(&medium);
  if (files.empty()) return;
  offers_ = true;
  selection_->OfferDrag(UriListOf(files));
}

XdndSource::~XdndSource() {
  Leave();
  if (offers_) selection_->OfferDrag(std::string());
}

DWORD XdndSource::Move(unsigned long window, int version, POINT pt) {
  if (!offers_) return DROPEFFECT_NONE;
  Actions actions(actions_);
  if (window != target_) {
    Leave();
    target_ = window;
    version_ = std::min(version, static_cast<int>(XdndTarget::kVersion));
    const long enter[5] = {0, static_cast<long>(version_) << 24, static_cast<long>(uri_list_), 0, 0};
    selection_->SendDnd(target_, enter_, enter);
  }
  DWORD wanted = allowed_ & DROPEFFECT_COPY ? DROPEFFECT_COPY : allowed_ & DROPEFFECT_MOVE ? DROPEFFECT_MOVE
                                                                                           : DROPEFFECT_LINK;
  const long position[5] = {0, 0, (static_cast<long>(pt.x & 0xFFFF) << 16) | (pt.y & 0xFFFF), 0,
                            static_cast<long>(actions.ActionOf(wanted))};
  selection_->SendDnd(target_, position_, position);
  DndReply reply = selection_->WaitReply([](const DndReply& r) { return r.status; }, kStatusWaitMs);
  accepted_ = reply.status && reply.accepted && reply.target == target_;
  action_ = reply.action;
  return accepted_ ? actions.EffectOf(action_) & allowed_ : DROPEFFECT_NONE;
}

void XdndSource::Leave() {
  if (!target_) return;
  const long leave[5] = {0, 0, 0, 0, 0};
  selection_->SendDnd(target_, leave_, leave);
  target_ = 0;
  accepted_ = false;
}

bool XdndSource::Drop(DWORD* effect) {
  *effect = DROPEFFECT_NONE;
  if (!target_) return false;
  if (!accepted_) {
    Leave();
    return false;
  }
  const long drop[5] = {0, 0, 0, 0, 0};  // the time: CurrentTime
  selection_->SendDnd(target_, drop_, drop);
  target_ = 0;
  DndReply reply = selection_->WaitReply([](const DndReply& r) { return r.finished; }, kFinishWaitMs);
  // Before version 5 XdndFinished says nothing of success: the drop counts.
  if (!reply.finished || (version_ >= 5 && !reply.succeeded)) return false;
  Actions actions(actions_);
  *effect = actions.EffectOf(reply.action ? reply.action : action_) & allowed_;
  return true;
}

}  // namespace win32::x11
