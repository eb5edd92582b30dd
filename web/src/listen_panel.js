// The listening panel: a button and a number key per rendering, the downloads and the commands,
// and the blind mode that hides which rendering is which until the listener has chosen.

const element = (id) => document.getElementById(id);
const letter = (i) => String.fromCharCode(65 + i);

function shuffled(count) {
  const order = [...Array(count).keys()];
  for (let i = count - 1; i > 0; i--) {
    const draw = new Uint32Array(1);
    crypto.getRandomValues(draw);
    const j = draw[0] % (i + 1);
    [order[i], order[j]] = [order[j], order[i]];
  }
  return order;
}

// renderings: [{title, wav, fileName, command, chords}], in the player's order.
export function createListenPanel(player) {
  const state = { renderings: [], order: [], blind: false };

  function showSwitches() {
    const box = element('switches');
    box.replaceChildren();
    state.order.forEach((rendering, i) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = `${i + 1}: ${state.blind ? letter(i) : state.renderings[rendering].title}`;
      button.setAttribute('aria-keyshortcuts', String(i + 1));
      button.addEventListener('click', () => choose(i));
      box.append(button);
    });
    markPlaying();
  }

  // A switch changes no more than which button is pressed, so that the focus stays where it was.
  function markPlaying() {
    element('switches').querySelectorAll('button').forEach((button, i) => {
      button.setAttribute('aria-pressed', String(player.active() === state.order[i]));
    });
  }

  function showDownloads() {
    const box = element('downloads');
    box.querySelectorAll('a[href]').forEach((link) => URL.revokeObjectURL(link.href));
    box.replaceChildren();
    state.renderings.forEach((rendering) => {
      const link = document.createElement('a');
      link.download = rendering.fileName;
      if (state.blind) {
        link.textContent = 'hidden until revealed';
      } else {
        link.href = URL.createObjectURL(new Blob([rendering.wav], { type: 'audio/wav' }));
        link.textContent = `Download ${rendering.fileName}`;
      }
      box.append(link);
    });
    element('command').textContent = state.blind ? '' : state.renderings.map((r) => r.command).join('\n');
  }

  function show() {
    showSwitches();
    showDownloads();
    element('reveal').disabled = !state.blind || state.renderings.length === 0;
  }

  function choose(i) {
    if (i >= state.order.length) return;
    player.switchTo(state.order[i]);
  }

  function orderFor(blind) {
    state.blind = blind;
    state.order = blind ? shuffled(state.renderings.length) : [...state.renderings.keys()];
  }

  element('blind').addEventListener('change', () => {
    element('blind-result').textContent = '';
    orderFor(element('blind').checked);
    show();
  });
  element('reveal').addEventListener('click', () => {
    const chosen = state.order.indexOf(player.active());
    element('blind-result').textContent = `You chose ${letter(chosen)}: ` +
      state.order.map((rendering, i) => `${letter(i)} was ${state.renderings[rendering].title}`).join(', ') + '.';
    element('blind').checked = false;
    orderFor(false);
    show();
  });
  player.onChange(markPlaying);

  return {
    present(renderings) {
      state.renderings = renderings;
      orderFor(state.blind);
      show();
    },
    choose,
    playing: () => state.renderings[player.active()] || null,
    blind: () => state.blind,
    count: () => state.renderings.length,
  };
}
