// extension.js - TREVANIK sources in VS Code: the language server trevanik --lsp, restarted when its path changes
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function programPath() {
  return vscode.workspace.getConfiguration('trevanik').get('path') || 'trevanik';
}

async function start() {
  const program = programPath();
  const serverOptions = { command: program, args: ['--lsp'] };
  const clientOptions = { documentSelector: [{ language: 'trevanik' }] };
  client = new LanguageClient('trevanik', 'TREVANIK', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (error) {
    client = undefined;
    vscode.window.showErrorMessage(
      `TREVANIK: cannot start "${program} --lsp" (${error.message}). Set "trevanik.path" to the trevanik program.`);
  }
}

async function stop() {
  const running = client;
  client = undefined;
  if (running) await running.stop();
}

async function activate(context) {
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration(async (event) => {
    if (!event.affectsConfiguration('trevanik.path')) return;
    await stop();
    await start();
  }));
  await start();
}

function deactivate() {
  return stop();
}

module.exports = { activate, deactivate };
