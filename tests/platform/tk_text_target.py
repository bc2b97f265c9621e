#!/usr/bin/env python3
"""A small Tk application for the desktop tests: a line entry, a multi-line text box and a password
entry, driven over standard input and reporting on standard output, one JSON object a line, in the
same protocol as qt_text_target.cpp, and besides: "selection" (the editor's selection and cursor),
"busy" (no answer to anything for a while) and "set" with an "insert" offset (the cursor away from
the selection, as an app's own selection may leave it). Tk is never on the accessibility bus, and
its paste on X11 inserts at the cursor and keeps the selection. Offsets are in code points."""
import json
import os
import subprocess
import sys
import time
import tkinter


def send(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


def client_window(root):
    """The window the window manager knows: Tk's wrapper, the parent of the toplevel's own."""
    tree = subprocess.run(["xwininfo", "-tree", "-id", str(root.winfo_id())], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if "Parent window id:" in line:
            return int(line.split(":", 1)[1].split()[0], 16)
    return root.winfo_id()


class Target:
    def __init__(self):
        self.root = tkinter.Tk(className="ScrivletTkTarget")
        self.root.title("Scrivlet Tk target")
        self.root.geometry("480x320")
        self.line_text = tkinter.StringVar(self.root)
        self.password_text = tkinter.StringVar(self.root)
        self.line = tkinter.Entry(self.root, textvariable=self.line_text)
        self.editor = tkinter.Text(self.root, height=6, undo=True)
        self.password = tkinter.Entry(self.root, textvariable=self.password_text, show="*")
        for widget in (self.line, self.editor, self.password):
            widget.pack(fill="x", padx=6, pady=3)
        self.line_text.trace_add("write", lambda *_: self.changed("line"))
        self.password_text.trace_add("write", lambda *_: self.changed("password"))
        self.editor.bind("<<Modified>>", self.editor_modified)
        self.pending = b""
        self.root.createfilehandler(sys.stdin, tkinter.READABLE, self.read_commands)
        self.root.update()
        self.root.after_idle(lambda: send({"event": "ready", "pid": os.getpid(), "window": client_window(self.root)}))

    def text_of(self, field):
        if field == "editor":
            return self.editor.get("1.0", "end-1c")
        return (self.password_text if field == "password" else self.line_text).get()

    def changed(self, field):
        send({"event": "changed", "field": field, "text": self.text_of(field)})

    def editor_modified(self, _event):
        # Tk tells only when the modified flag turns on; turning it off again re-arms it.
        if self.editor.edit_modified():
            self.changed("editor")
            self.editor.edit_modified(False)

    def read_commands(self, _file, _mask):
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            self.root.destroy()
            return
        self.pending += data
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            self.execute(json.loads(line))

    def execute(self, command):
        name, field = command.get("command"), command.get("field")
        reply = {"reply": name}
        if name == "set":
            text, start, end = command["text"], command.get("start", 0), command.get("end", 0)
            if field == "editor":
                self.editor.delete("1.0", "end")
                self.editor.insert("1.0", text)
                self.editor.tag_remove("sel", "1.0", "end")
                self.editor.tag_add("sel", f"1.0+{start}c", f"1.0+{end}c")
                # The cursor at the selection's end, as a user's selection leaves it, unless the
                # command puts it elsewhere (as an app that selects text itself may).
                self.editor.mark_set("insert", f"1.0+{command.get('insert', end)}c")
                self.editor.focus_force()
            else:
                entry = self.password if field == "password" else self.line
                entry.delete(0, "end")
                entry.insert(0, text)
                entry.icursor(end)
                entry.selection_clear()
                if end > start:
                    entry.selection_range(start, end)
                entry.focus_force()
            self.root.update_idletasks()
        elif name == "text":
            reply.update(field=field, text=self.text_of(field))
        elif name == "selection":
            # The editor's selection and cursor, in code points; the cursor twice when nothing is
            # selected.
            insert = self.editor.count("1.0", "insert", "chars")
            insert = insert[0] if insert else 0
            ranges = self.editor.tag_ranges("sel")
            if ranges:
                start = self.editor.count("1.0", ranges[0], "chars")
                end = self.editor.count("1.0", ranges[1], "chars")
                reply.update(start=start[0] if start else 0, end=end[0] if end else 0, insert=insert)
            else:
                reply.update(start=insert, end=insert, insert=insert)
        elif name == "busy":
            # Busy for a while once this reply is out, answering nothing (the display server's
            # requests, keys and clipboard included) until it is over.
            milliseconds = command["milliseconds"]
            self.root.after(0, lambda: time.sleep(milliseconds / 1000))
        elif name == "point":
            # The middle of the editor's character at an offset, on the screen.
            x, y, width, height = self.editor.bbox(f"1.0+{command['offset']}c")
            reply.update(x=self.editor.winfo_rootx() + x + width // 2, y=self.editor.winfo_rooty() + y + height // 2)
        send(reply)


if __name__ == "__main__":
    Target().root.mainloop()
