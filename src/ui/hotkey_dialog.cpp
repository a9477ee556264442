/*
 * Captures one key combination and an action in a modal dialog. HotkeyField turns key-down events
 * into a modifier mask and a key code through VirtualKeyFromWx, and keeps both as its state.
 * ShowAssignHotkeyDialog builds the dialog around it, reads that state when OK is pressed and
 * checks it with HotkeyRefusal before closing. Translation and naming run after every control
 * exists and before the dialog is shown.
 */
#include "ui/hotkey_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "options/hotkey_actions.h"
#include "ui/control_names.h"
#include "ui/translate_ui.h"

namespace corvellum {

namespace {

// Shows the combination held so far; a modifier pressed alone shows as "Ctrl+" and no key.
class HotkeyField : public wxTextCtrl {
  public:
    HotkeyField(wxWindow* parent, wxWindowID id)
        : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(220, -1), wxTE_READONLY) {
        // Key-down is used rather than char events, so modifier presses and non-printing keys
        // arrive too.
        Bind(wxEVT_KEY_DOWN, &HotkeyField::onKey, this);
        Bind(wxEVT_CHAR, [](wxKeyEvent&) {});  // nothing is typed into the field
    }

    void set(unsigned modifiers, unsigned key) {
        modifiers_ = modifiers;
        key_ = key;
        // A zero key means no hotkey, shown as "None" whatever the modifiers.
        SetValue(key_ ? wxString::FromUTF8(HotkeyText(modifiers_, key_)) : wxString("None"));
    }
    unsigned modifiers() const { return modifiers_; }
    unsigned key() const { return key_; }

  private:
    void onKey(wxKeyEvent& event) {
        const int code = event.GetKeyCode();
        const bool plain = !event.HasAnyModifiers();
        // Tab, Enter and Escape keep their dialog meaning so the field never traps the user.
        if (code == WXK_TAB && (plain || event.GetModifiers() == wxMOD_SHIFT)) {
            // Shift+Tab moves back and plain Tab moves forward; Tab with any other modifier falls
            // through and is captured like a key.
            Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                       : wxNavigationKeyEvent::IsForward);
            return;
        }
        if (plain && (code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_ESCAPE)) {
            // Skipped, plain Enter reaches the default OK button and plain Escape the dialog's
            // cancel; with a modifier they are captured instead.
            event.Skip();
            return;
        }
        unsigned modifiers = 0;
        if (event.ControlDown()) modifiers |= kModControl;
        if (event.AltDown()) modifiers |= kModAlt;
        if (event.ShiftDown()) modifiers |= kModShift;
        // Only plain Backspace or Delete clears; with a modifier they go on to be captured, so
        // Ctrl+Delete becomes a hotkey with key 0x2E.
        if (plain && (code == WXK_BACK || code == WXK_DELETE)) {
            set(0, 0);  // as the system hotkey field does: clears
            return;
        }
        const unsigned key = VirtualKeyFromWx(code);
        // Zero means a modifier alone or an unmapped key: the modifiers are kept, the key is
        // cleared, and the text is cut after its last '+' so it shows the modifiers with no key.
        if (key == 0) {
            modifiers_ = modifiers;
            key_ = 0;
            SetValue(wxString::FromUTF8(HotkeyText(modifiers, 0)).BeforeLast('+') + "+");
            return;
        }
        set(modifiers, key);
    }

    unsigned modifiers_ = 0;
    unsigned key_ = 0;
};

}  // namespace

// Lower-case letters fold to upper case, so 'a' and 'A' give the same code. F-keys and keypad
// digits are offsets from a base: F5 gives 0x70 + 4 = 0x74. Any code not listed, modifiers
// included, gives 0, which the field treats as no key.
unsigned VirtualKeyFromWx(int code) {
    if (code >= 'a' && code <= 'z') return static_cast<unsigned>(code - 'a' + 'A');
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
    if (code >= WXK_F1 && code <= WXK_F24) return 0x70 + static_cast<unsigned>(code - WXK_F1);
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) return 0x60 + unsigned(code - WXK_NUMPAD0);
    switch (code) {
        case WXK_SPACE:
            return 0x20;
        case WXK_PAGEUP:
            return 0x21;
        case WXK_PAGEDOWN:
            return 0x22;
        case WXK_END:
            return 0x23;
        case WXK_HOME:
            return 0x24;
        case WXK_LEFT:
            return 0x25;
        case WXK_UP:
            return 0x26;
        case WXK_RIGHT:
            return 0x27;
        case WXK_DOWN:
            return 0x28;
        case WXK_INSERT:
            return 0x2D;
        case WXK_DELETE:
            return 0x2E;
        case WXK_BACK:
            return 0x08;
        case WXK_RETURN:
            return 0x0D;
        case WXK_ESCAPE:
            return 0x1B;
        case WXK_PAUSE:
            return 0x13;
        case WXK_NUMPAD_MULTIPLY:
            return 0x6A;
        case WXK_NUMPAD_ADD:
            return 0x6B;
        case WXK_NUMPAD_SUBTRACT:
            return 0x6D;
        case WXK_NUMPAD_DIVIDE:
            return 0x6F;
        case WXK_MEDIA_NEXT_TRACK:
            return 0xB0;
        case WXK_MEDIA_PREV_TRACK:
            return 0xB1;
        case WXK_MEDIA_STOP:
            return 0xB2;
        case WXK_MEDIA_PLAY_PAUSE:
            return 0xB3;
        case ';':
            return 0xBA;
        case '=':
            return 0xBB;
        case ',':
            return 0xBC;
        case '-':
            return 0xBD;
        case '.':
            return 0xBE;
        case '/':
            return 0xBF;
        case '`':
            return 0xC0;
        case '[':
            return 0xDB;
        case '\\':
            return 0xDC;
        case ']':
            return 0xDD;
        case '\'':
            return 0xDE;
        default:
            return 0;
    }
}

std::optional<HotkeyChoice> ShowAssignHotkeyDialog(wxWindow* parent, const HotkeyChoice& initial,
                                                   bool editing) {
    // The caption is fixed English text; the labels are translated.
    wxDialog dialog(parent, 600, editing ? "Edit Global Hotkey" : "Add Global Hotkey");
    auto* actionLabel = new wxStaticText(&dialog, wxID_ANY, "&Action:");
    auto* action = new wxChoice(&dialog, 602);
    for (int i = 0; i < HotkeyActionCount(); ++i) action->Append(HotkeyActions()[i].name);
    action->SetSelection(
        initial.action >= 0 && initial.action < HotkeyActionCount() ? initial.action : 0);
    auto* keyLabel = new wxStaticText(&dialog, wxID_ANY, "&Hotkey:");
    auto* field = new HotkeyField(&dialog, 601);
    // Modifiers without a key are dropped, so the field never starts holding modifiers with no
    // key.
    field->set(initial.key ? initial.modifiers : 0, initial.key);
    auto* ok = new wxButton(&dialog, wxID_OK, "OK");
    auto* cancel = new wxButton(&dialog, wxID_CANCEL, "Cancel");
    ok->SetDefault();

    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(actionLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(action, 0, wxEXPAND);
    grid->Add(keyLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 8);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    dialog.SetSizerAndFit(column);

    // Filled by the OK handler and returned only when ShowModal ends with wxID_OK.
    HotkeyChoice result;
    // The handler does not skip the event, so the OK button's default closing never runs; the
    // dialog ends only through the EndModal below, once HotkeyRefusal has no objection.
    ok->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        result = {field->modifiers(), field->key(), action->GetSelection()};
        const std::string refusal = HotkeyRefusal(result.modifiers, result.key);
        // A refusal keeps the dialog open and puts the focus back in the field for another try.
        if (!refusal.empty()) {
            wxMessageBox(wxString::FromUTF8(refusal), "Error", wxOK | wxICON_WARNING, &dialog);
            field->SetFocus();
            return;
        }
        // Win is not offered by this field.
        result.modifiers &= kModControl | kModAlt | kModShift;
        dialog.EndModal(wxID_OK);
    });

    // Labels are translated before naming, so the accessible names read the translated text.
    TranslateDialog(&dialog);
    NameControls(&dialog);
    dialog.SetEscapeId(wxID_CANCEL);
    field->SetFocus();
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return result;
}

}  // namespace corvellum
