#!/usr/bin/env python3
"""A small GTK 3 application for the desktop tests: a line entry, a multi-line text view and a
password entry, driven over standard input and reporting on standard output, one JSON object a
line, in the same protocol as qt_text_target.cpp. Offsets are in code points. Every key that
reaches a field (modifier keys alone aside) is kept, for "keys" to report. "clipboard-set" offers
its formats (or an image, in every format GTK writes) through GTK's own clipboard code."""
import base64
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf, GdkX11, GLib, Gio, Gtk  # noqa: E402,F401 (GdkX11 gives windows their X id)


# Keys that only hold a modifier: the shortcut's own reach the field before its grab begins.
MODIFIER_KEYS = {side % name for name in ("Shift", "Control", "Alt", "Meta", "Super", "Hyper") for side in ("%s_L", "%s_R")}
MODIFIER_KEYS |= {"ISO_Level3_Shift", "Caps_Lock", "Num_Lock"}


def send(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


class Target(Gtk.Application):
    def __init__(self):
        super().__init__(application_id="org.scrivlet.GtkTextTarget", flags=Gio.ApplicationFlags.NON_UNIQUE)
        self.pending = b""
        self.keys = []
        self.offered = {}

    def do_activate(self):
        self.window = Gtk.ApplicationWindow(application=self, title="Scrivlet GTK target")
        self.window.set_default_size(480, 320)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
        self.line = Gtk.Entry()
        self.editor = Gtk.TextView()
        self.editor.set_size_request(-1, 120)
        self.password = Gtk.Entry(visibility=False)
        for widget, name in ((self.line, "line"), (self.editor, "editor"), (self.password, "password")):
            widget.get_accessible().set_name(name)
            box.pack_start(widget, False, False, 0)
        self.window.add(box)
        self.line.connect("changed", lambda *_: self.changed("line"))
        self.editor.get_buffer().connect("changed", lambda *_: self.changed("editor"))
        self.password.connect("changed", lambda *_: self.changed("password"))
        self.names = {self.line: "line", self.editor: "editor", self.password: "password"}
        # Seen by the window before any field acts on it (a copy, a paste).
        self.window.connect("key-press-event", self.key_pressed)
        self.window.connect("selection-get", self.selection_get)
        self.window.show_all()
        self.window.present()
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IO_IN | GLib.IO_HUP, self.read_commands)
        GLib.idle_add(lambda: send({"event": "ready", "pid": os.getpid(),
                                    "window": self.window.get_window().get_xid()}) and False)

    def text_of(self, field):
        if field == "editor":
            buffer = self.editor.get_buffer()
            return buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
        return (self.password if field == "password" else self.line).get_text()

    def key_pressed(self, window, event):
        key = Gdk.keyval_name(event.keyval)
        if key not in MODIFIER_KEYS:
            self.keys.append({"field": self.names.get(window.get_focus(), ""), "key": key,
                              "control": bool(event.state & Gdk.ModifierType.CONTROL_MASK),
                              "shift": bool(event.state & Gdk.ModifierType.SHIFT_MASK)})
        return False

    def selection_get(self, _widget, selection_data, _info, _time):
        target = selection_data.get_target()
        data = self.offered.get(target.name())
        if data is not None:
            selection_data.set(target, 8, data)

    def offer(self, formats, image):
        clipboard = Gdk.Atom.intern("CLIPBOARD", False)
        if image is not None:
            loader = GdkPixbuf.PixbufLoader()
            loader.write(image)
            loader.close()
            Gtk.Clipboard.get(clipboard).set_image(loader.get_pixbuf())
            return
        self.offered = formats
        Gtk.selection_clear_targets(self.window, clipboard)
        for index, name in enumerate(formats):
            Gtk.selection_add_target(self.window, clipboard, Gdk.Atom.intern(name, False), index)
        Gtk.selection_owner_set(self.window, clipboard, Gdk.CURRENT_TIME)

    def changed(self, field):
        send({"event": "changed", "field": field, "text": self.text_of(field)})

    def read_commands(self, channel, condition):
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            self.quit()
            return False
        self.pending += data
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            self.execute(json.loads(line))
        return True

    def execute(self, command):
        name, field = command.get("command"), command.get("field")
        reply = {"reply": name}
        if name == "set":
            text, start, end = command["text"], command.get("start", 0), command.get("end", 0)
            self.window.present()
            if field == "editor":
                buffer = self.editor.get_buffer()
                buffer.set_text(text)
                buffer.select_range(buffer.get_iter_at_offset(start), buffer.get_iter_at_offset(end))
                self.editor.grab_focus()
            else:
                entry = self.password if field == "password" else self.line
                entry.set_text(text)
                entry.grab_focus()
                entry.select_region(start, end)
        elif name == "keys":
            # Keys the X server sent before this command are taken in first: a round trip to the
            # server, then every event it queued.
            self.window.get_display().sync()
            while Gtk.events_pending():
                Gtk.main_iteration_do(False)
            reply.update(keys=self.keys)
            self.keys = []
        elif name == "text":
            reply.update(field=field, text=self.text_of(field))
        elif name == "selection":
            if field == "editor":
                buffer = self.editor.get_buffer()
                first, last = buffer.get_selection_bounds() or (buffer.get_iter_at_mark(buffer.get_insert()),) * 2
                reply.update(start=first.get_offset(), end=last.get_offset())
            else:
                entry = self.password if field == "password" else self.line
                bounds = entry.get_selection_bounds() or (entry.get_position(),) * 2
                reply.update(start=bounds[0], end=bounds[1])
        elif name == "point" and field == "line":
            # The middle of the line field, on the screen.
            allocation = self.line.get_allocation()
            x, y = self.line.translate_coordinates(self.window, allocation.width // 2, allocation.height // 2)
            _, left, top = self.window.get_window().get_origin()
            reply.update(x=left + x, y=top + y)
        elif name == "point":
            # The middle of the editor's character at an offset, on the screen.
            location = self.editor.get_iter_location(self.editor.get_buffer().get_iter_at_offset(command["offset"]))
            x, y = self.editor.buffer_to_window_coords(Gtk.TextWindowType.TEXT, location.x, location.y)
            _, left, top = self.editor.get_window(Gtk.TextWindowType.TEXT).get_origin()
            reply.update(x=left + x + 3, y=top + y + location.height // 2)
        elif name == "clipboard-set":
            formats = {target: base64.b64decode(data) for target, data in command.get("formats", {}).items()}
            image = command.get("image")
            self.offer(formats, base64.b64decode(image) if image else None)
        send(reply)


if __name__ == "__main__":
    sys.exit(Target().run([]))
