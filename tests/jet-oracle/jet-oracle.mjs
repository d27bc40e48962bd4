#!/usr/bin/env node
// The independent Jet reader the tests compare our engine with: the npm package mdb-reader
// (pinned in package-lock.json), its results printed in the canonical form that
// `quorvane-db tables` and `quorvane-db dump` print, so that the two outputs compare byte for
// byte. See README.md beside this file for the form.
//
//   node jet-oracle.mjs FILE          the user tables, one name a line
//   node jet-oracle.mjs FILE TABLE    [[name,type],...], then one JSON array a row
//
// Exit 0 on success; otherwise nothing on stdout and one line "jet-oracle: ..." on stderr:
// 1 usage, or mdb-reader not installed; 2 the file or the table cannot be read (this includes a
// password-protected file, and a table with a duplicate column name or one named __proto__,
// since mdb-reader keys rows by name); 3 no table of that name.

import { readFileSync } from "node:fs";

class Failure extends Error {
    constructor(exitCode, message) {
        super(message);
        this.exitCode = exitCode;
    }
}

const flat = (text) => String(text).replace(/\s+/g, " ").trim();

// JSON.stringify already escapes as the form wants (lowercase \u00xx, lone surrogates as
// \udxxx since Node 12) and writes numbers in their shortest round-trip digits.
function number(x) {
    if (Number.isFinite(x)) return JSON.stringify(x);
    return JSON.stringify(Number.isNaN(x) ? "NaN" : x > 0 ? "Infinity" : "-Infinity");
}

// mdb-reader's own linear reading of the stored days (Math.round((D - 25569) * 86400000)).
function date(d) {
    return Number.isNaN(d.getTime()) ? "Invalid Date" : d.toISOString().replace(/Z$/, "");
}

function value(v) {
    if (v === null || v === undefined) return "null";
    if (typeof v === "boolean") return v ? "true" : "false";
    if (typeof v === "number") return number(v);
    if (typeof v === "bigint") return v.toString();
    if (typeof v === "string") return JSON.stringify(v);
    if (v instanceof Date) return JSON.stringify(date(v));
    if (v instanceof Uint8Array) return JSON.stringify(Buffer.from(v.buffer, v.byteOffset, v.length).toString("hex"));
    if (Array.isArray(v)) return `[${v.map(value).join(",")}]`;
    if (typeof v === "object") {
        return `{${Object.entries(v).map(([k, x]) => `${JSON.stringify(k)}:${value(x)}`).join(",")}}`;
    }
    throw new Failure(2, `a value of JavaScript type ${typeof v} has no canonical form`);
}

// What mdb-reader 3.2.0 hands back for each column type; anything else means another version.
const expected = {
    boolean: (v) => typeof v === "boolean",
    byte: Number.isInteger,
    integer: Number.isInteger,
    long: Number.isInteger,
    float: (v) => typeof v === "number",
    double: (v) => typeof v === "number",
    currency: (v) => typeof v === "string",
    numeric: (v) => typeof v === "string",
    repid: (v) => typeof v === "string",
    text: (v) => typeof v === "string",
    memo: (v) => typeof v === "string",
    datetimextended: (v) => typeof v === "string",
    datetime: (v) => v instanceof Date,
    binary: (v) => v instanceof Uint8Array,
    ole: (v) => v instanceof Uint8Array,
    complex: Array.isArray,
    bigint: (v) => typeof v === "bigint",
};

function cell(v, column) {
    if (v === null || v === undefined) {
        if (column.type === "boolean") throw new Failure(2, `mdb-reader gave null for boolean column ${column.name}`);
        return "null";
    }
    const fits = expected[column.type];
    if (fits && !fits(v)) {
        throw new Failure(2, `mdb-reader gave ${typeof v} ${flat(String(v)).slice(0, 60)} for ${column.type} column ${column.name}`);
    }
    return value(v);
}

async function open(file) {
    let MDBReader;
    try {
        MDBReader = (await import("mdb-reader")).default;
    } catch (e) {
        const here = new URL(".", import.meta.url).pathname;
        throw new Failure(1, `mdb-reader is not installed (run npm ci in ${here}): ${flat(e.message)}`);
    }
    let bytes;
    try {
        bytes = readFileSync(file);
    } catch (e) {
        throw new Failure(2, `${file}: cannot read: ${flat(e.message)}`);
    }
    if (bytes.length === 0) throw new Failure(2, `${file}: empty file`);
    let reader;
    try {
        reader = new MDBReader(bytes);
        // mdb-reader reads a Jet database password but does not enforce it; we refuse.
        if (reader.getPassword()) throw new Failure(2, `${file}: password-protected`);
    } catch (e) {
        if (e instanceof Failure) throw e;
        const why = /password/i.test(e.message) ? "password-protected or encrypted" : "not a readable Jet database";
        throw new Failure(2, `${file}: ${why}: ${flat(e.message)}`);
    }
    return reader;
}

async function tables(file) {
    const reader = await open(file);
    try {
        return reader.getTableNames().map((name) => `${name}\n`).join("");
    } catch (e) {
        throw new Failure(2, `${file}: cannot read the table list: ${flat(e.message)}`);
    }
}

async function dump(file, name) {
    const reader = await open(file);
    const where = `${file}: table ${JSON.stringify(name)}`;
    let columns, rows;
    try {
        const table = reader.getTable(name);
        const byName = new Map(table.getColumns().map((c) => [c.name, c]));
        columns = table.getColumnNames().map((n) => byName.get(n));
        // Only one scan: mdb-reader decodes negative currency and GUIDs by changing the file's
        // buffer in place, so a second scan in this process would read altered bytes.
        rows = table.getData();
    } catch (e) {
        if (/^Could not find table with name/.test(e.message)) throw new Failure(3, `${file}: no table named ${JSON.stringify(name)}`);
        const cause = e.cause ? `: ${flat(e.cause.message)}` : "";
        throw new Failure(2, `${where}: cannot read: ${flat(e.message)}${cause}`);
    }
    const names = new Set();
    for (const c of columns) {
        if (c.name === "__proto__" || names.has(c.name)) {
            throw new Failure(2, `${where}: column ${JSON.stringify(c.name)} cannot be dumped (duplicate or __proto__)`);
        }
        names.add(c.name);
    }
    const lines = [`[${columns.map((c) => `[${JSON.stringify(c.name)},${JSON.stringify(c.type)}]`).join(",")}]\n`];
    for (const row of rows) {
        const own = (c) => (Object.prototype.hasOwnProperty.call(row, c.name) ? row[c.name] : undefined);
        lines.push(`[${columns.map((c) => cell(own(c), c)).join(",")}]\n`);
    }
    return lines.join("");
}

async function main(args) {
    if (args.length < 1 || args.length > 2 || args[0] === "-h" || args[0] === "--help") {
        throw new Failure(1, "usage: node jet-oracle.mjs FILE [TABLE]");
    }
    return args.length === 1 ? tables(args[0]) : dump(args[0], args[1]);
}

// mdb-reader formats datetimextended values in local time.
process.env.TZ = "UTC";
process.stdout.on("error", (e) => {
    if (e.code !== "EPIPE") throw e;
    process.exit(0);
});
try {
    // Everything is computed before the first byte is written, so a failure prints nothing.
    process.stdout.write(await main(process.argv.slice(2)));
} catch (e) {
    const known = e instanceof Failure;
    process.stderr.write(`jet-oracle: ${known ? flat(e.message) : `internal error: ${flat(e && e.stack ? e.stack : e)}`}\n`);
    process.exitCode = known ? e.exitCode : 2;
}
