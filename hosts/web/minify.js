// Makes the page's script and its HTML as small as they can be sent, with the
// parser and the name mangler that come with emscripten (its copy of terser)
// and acorn, which it needs too: nothing more to install.
//
//   node minify.js TERSER script IN.js OUT.js
//   node minify.js TERSER html IN.html OUT.html
//
// A script keeps its meaning: its names, the top level's too, are made short
// consistently (every part of the run-time and of the page's script is in the
// one file); the names that other scripts and the tests reach stay, and so
// does what the run-time reads of Module. The HTML
// loses its comments and the white space that shows nothing, its style sheet
// its comments and spaces, and its inline script is made short as a script is.
'use strict';
const fs = require('fs');
const acorn = require('acorn');

const [terserPath, kind, input, output] = process.argv.slice(2);
const terser = require(terserPath);

// The names reached from outside the file: the run-time's Module, the page's
// script as the tests and the HTML reach it, the loader of the HTML.
const KEPT = ['Module', 'ulpaPage', 'ulpaLoad'];

// Every node of an acorn tree, with its parent.
function visit(node, parent, each) {
  if (!node || typeof node.type !== 'string') return;
  each(node, parent);
  for (const key of Object.keys(node)) {
    const v = node[key];
    if (Array.isArray(v)) v.forEach((child) => visit(child, node, each));
    else if (v && typeof v.type === 'string') visit(v, node, each);
  }
}

// The run-time hangs each of the program's functions on Module as well as on
// a variable of the same name (`var _f = Module["_f"] = ...`), and nothing
// reads them there: the page's script calls them by their names. Those copies
// go; a name that the file reads through Module (the run-time's _main) stays.
function withoutModuleCopies(source) {
  const tree = acorn.parse(source, { ecmaVersion: 2020 });
  const onModule = (n) => n && n.type === 'MemberExpression' && n.computed && n.object.type === 'Identifier' &&
    n.object.name === 'Module' && n.property.type === 'Literal' && typeof n.property.value === 'string';
  const read = new Set(), copies = [];
  visit(tree, null, (node, parent) => {
    if (onModule(node) && !(parent && parent.type === 'AssignmentExpression' && parent.left === node))
      read.add(node.property.value);
    // `name = Module["name"] = value` as a declaration or an assignment.
    const inner = node.type === 'VariableDeclarator' ? node.init : node.type === 'AssignmentExpression' ? node.right : null;
    const outer = node.type === 'VariableDeclarator' ? node.id : node.left;
    if (inner && inner.type === 'AssignmentExpression' && inner.operator === '=' && onModule(inner.left) &&
        outer.type === 'Identifier' && outer.name === inner.left.property.value)
      copies.push({ name: outer.name, from: inner.start, to: inner.right.start });
  });
  let out = source;
  for (const c of copies.filter((c) => !read.has(c.name)).sort((x, y) => y.from - x.from))
    out = out.slice(0, c.from) + out.slice(c.to);
  return out;
}

function script(source) {
  const ast = terser.AST_Node.from_mozilla_ast(acorn.parse(withoutModuleCopies(source), { ecmaVersion: 2020 }));
  ast.figure_out_scope();
  ast.compute_char_frequency();
  ast.mangle_names({ toplevel: true, reserved: KEPT });
  return ast.print_to_string({ beautify: false });
}

function style(css) {
  return css.replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .replace(/\s*([{};,>])\s*/g, '$1')
    .replace(/:\s+/g, ':')
    .replace(/;}/g, '}')
    .trim();
}

// The text between the tags: runs of white space show as one space, so they
// become one (there is no preformatted text in the page's own HTML).
function html(source) {
  const parts = source.split(/(<script\b[^>]*>[\s\S]*?<\/script>|<style\b[^>]*>[\s\S]*?<\/style>)/);
  return parts.map((part) => {
    const inline = /^(<script\b[^>]*>)([\s\S]*?)(<\/script>)$/.exec(part);
    if (inline) return inline[1] + (inline[2].trim() ? script(inline[2]) : '') + inline[3];
    const sheet = /^(<style\b[^>]*>)([\s\S]*?)(<\/style>)$/.exec(part);
    if (sheet) return sheet[1] + style(sheet[2]) + sheet[3];
    return part.replace(/<!--[\s\S]*?-->/g, '').replace(/\s+/g, ' ');
  }).join('').trim() + '\n';
}

const text = fs.readFileSync(input, 'utf8');
fs.writeFileSync(output, kind === 'html' ? html(text) : script(text));
