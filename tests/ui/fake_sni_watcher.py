#!/usr/bin/python3
"""A StatusNotifierWatcher with a host, as a desktop panel runs one, on the session bus.

Usage: fake_sni_watcher.py OUT_FILE
Writes "ready" once the name is owned, then for every item that registers a line
"item SERVICE PATH TITLE", where TITLE is the item's Title property.
"""
import sys

from gi.repository import Gio, GLib

XML = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""

out = open(sys.argv[1], "a", buffering=1)
items = []


def title_of(connection, service, path):
    try:
        reply = connection.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                                     GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Title")),
                                     GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 2000, None)
        return reply.unpack()[0]
    except GLib.Error as error:
        return f"(no title: {error.message})"


def on_call(connection, sender, path, interface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        name = params.unpack()[0]
        # An item may give its object path only: the service is then the caller.
        service, item_path = (sender, name) if name.startswith("/") else (name, "/StatusNotifierItem")
        items.append(service + item_path)
        invocation.return_value(None)
        out.write(f"item {service} {item_path} {title_of(connection, service, item_path)}\n")
    else:
        invocation.return_value(None)


def on_get(connection, sender, path, interface, name):
    return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0)}[name]


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)


def on_name(connection, name):
    out.write("ready\n")


Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher",
                 Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None)
GLib.MainLoop().run()
