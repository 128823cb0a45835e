// Makes the page's script and its HTML as small as they can be sent, with the
// parser and the name mangler that come with emscripten (its copy of terser)
// and acorn, which it needs too: nothing more to install.
//
//   node minify.js TERSER script IN.js OUT.js
//   node minify.js TERSER html IN.html OUT.html
//
// A script keeps its meaning: its names, the top level's too, are made short
// consistently (every part of the run-time and of the page's script is in the
// one file); the names that other scripts and the tests reach stay. The HTML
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

function script(source) {
  const ast = terser.AST_Node.from_mozilla_ast(acorn.parse(source, { ecmaVersion: 2020 }));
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
