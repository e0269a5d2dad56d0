// GNOME Shell 43 and 44: a script, with the Shell's and GI's modules through `imports`.
/* exported init */
const {Gio, GLib, GObject, Meta, Shell, St} = imports.gi;
const Main = imports.ui.main;
const ExtensionUtils = imports.misc.extensionUtils;

