#!/usr/bin/python3
"""The desktop portal's GlobalShortcuts interface, as a Wayland desktop runs it, on the session
bus: sessions are granted and every proposed shortcut is accepted with its preferred trigger.

Usage: fake_shortcuts_portal.py OUT_FILE
Writes "ready" once the name is owned, then "session PATH" for every session created,
"bind PATH NAME|DESCRIPTION|TRIGGER" for every shortcut bound and "closed PATH" for every
session closed. The test presses a shortcut by calling the method Press(s name) of the
interface io.github.quillhaven.Corvellum.TestPortal on /org/freedesktop/portal/desktop: the
portal then signals Activated for it on the newest session that bound it.
"""
import sys

from gi.repository import Gio, GLib

PATH = "/org/freedesktop/portal/desktop"
XML = """<node>
<interface name="org.freedesktop.portal.GlobalShortcuts">
<method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
<method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
  <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
<method name="ListShortcuts"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
  <arg type="o" direction="out"/></method>
<signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
<property name="version" type="u" access="read"/>
</interface>
<interface name="io.github.quillhaven.Corvellum.TestPortal">
<method name="Press"><arg type="s" direction="in"/></method>
</interface>
</node>"""
SESSION_XML = """<node><interface name="org.freedesktop.portal.Session">
<method name="Close"/></interface></node>"""

out = open(sys.argv[1], "a", buffering=1)
connection = None
# session path -> (owner's unique name, {shortcut name: properties}), in creation order
sessions = {}
session_objects = {}


def sender_part(sender):
    return sender.lstrip(":").replace(".", "_")


def respond(sender, token, results):
    """The answer on the request object, after the method's own reply has gone out."""
    path = f"{PATH}/request/{sender_part(sender)}/{token}"

    def emit():
        connection.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (0, results)))
        return False

    GLib.idle_add(emit)
    return path


def close_session(path):
    if path in session_objects:
        connection.unregister_object(session_objects.pop(path))
        out.write(f"closed {path}\n")


def on_session_call(conn, sender, path, interface, method, params, invocation):
    close_session(path)
    invocation.return_value(None)


def on_call(conn, sender, path, interface, method, params, invocation):
    if method == "CreateSession":
        options = params.unpack()[0]
        token = options.get("handle_token", "t")
        session = f"{PATH}/session/{sender_part(sender)}/{options.get('session_handle_token', 's')}"
        info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]
        session_objects[session] = conn.register_object(session, info, on_session_call, None,
                                                         None)
        sessions[session] = (sender, {})
        out.write(f"session {session}\n")
        request = respond(sender, token, {"session_handle": GLib.Variant("s", session)})
        invocation.return_value(GLib.Variant("(o)", (request,)))
    elif method == "BindShortcuts":
        session, shortcuts, _parent, options = params.unpack()
        if session not in session_objects:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no session")
            return
        bound = sessions[session][1]
        answer = []
        for name, props in shortcuts:
            bound[name] = props
            trigger = props.get("preferred_trigger", "")
            out.write(f"bind {session} {name}|{props.get('description', '')}|{trigger}\n")
            answer.append((name, {"description": GLib.Variant("s", props.get("description", "")),
                                  "trigger_description": GLib.Variant("s", trigger)}))
        request = respond(sender, options.get("handle_token", "t"),
                          {"shortcuts": GLib.Variant("a(sa{sv})", answer)})
        invocation.return_value(GLib.Variant("(o)", (request,)))
    elif method == "ListShortcuts":
        session, options = params.unpack()
        bound = sessions.get(session, (None, {}))[1]
        answer = [(n, {"description": GLib.Variant("s", p.get("description", ""))})
                  for n, p in bound.items()]
        request = respond(sender, options.get("handle_token", "t"),
                          {"shortcuts": GLib.Variant("a(sa{sv})", answer)})
        invocation.return_value(GLib.Variant("(o)", (request,)))
    elif method == "Press":
        name = params.unpack()[0]
        for session in reversed(list(sessions)):
            owner, bound = sessions[session]
            if session in session_objects and name in bound:
                conn.emit_signal(owner, PATH, "org.freedesktop.portal.GlobalShortcuts",
                                 "Activated", GLib.Variant("(osta{sv})", (session, name, 0, {})))
                invocation.return_value(None)
                return
        invocation.return_dbus_error("org.freedesktop.DBus.Error.InvalidArgs",
                                     f"no open session binds {name}")
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_get(conn, sender, path, interface, name):
    return GLib.Variant("u", 1) if name == "version" else None


def on_bus(conn, name):
    global connection
    connection = conn
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for info in node.interfaces:
        conn.register_object(PATH, info, on_call, on_get, None)


def on_name(conn, name):
    out.write("ready\n")


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop",
                 Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None)
GLib.MainLoop().run()
