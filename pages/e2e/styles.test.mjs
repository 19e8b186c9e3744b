// The style sheets in Chromium: theme tokens, the glass blur switch, the text
// factor, the handwriting modes, the paper and glass grounds, and the fonts.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { artifactPath, paths, startHarness } from "./harness.mjs";

let harness;

before(async () => {
  harness = await startHarness();
});

after(async () => {
  const exit = await harness?.close();
  if (exit) assert.equal(exit.code, 0, `the command host exited badly: ${harness.host.stderr}`);
});

// The root-element state that the appearance code writes for each theme.
const kRootStates = {
  default: { dark: false },
  dark: { dark: true },
  "paper-light": { dark: false, theme: "paper-light" },
  "paper-dark": { dark: true, theme: "paper-dark" },
  glass: { dark: true, theme: "glass", blur: "on" },
  "glass-dark": { dark: true, theme: "glass", blur: "on", tone: "dark" },
};

/** Sets the root element as the appearance code would; absent parts are removed. */
function setRoot(page, { dark = true, theme, blur, tone, font, fs } = {}) {
  return page.evaluate(
    ([state]) => {
      const root = document.documentElement;
      root.classList.toggle("dark", state.dark);
      for (const [name, value] of [
        ["data-theme", state.theme],
        ["data-glass-blur", state.blur],
        ["data-glass-tone", state.tone],
        ["data-font", state.font],
      ]) {
        if (value == null) root.removeAttribute(name);
        else root.setAttribute(name, value);
      }
      if (state.fs == null) root.style.removeProperty("--mor-fs");
      else root.style.setProperty("--mor-fs", String(state.fs));
    },
    [{ dark, theme, blur, tone, font, fs }],
  );
}

/** Adds elements (HTML) to a fresh container at the end of the body. */
function addElements(page, html) {
  return page.evaluate((markup) => {
    document.getElementById("style-probe")?.remove();
    const probe = document.createElement("div");
    probe.id = "style-probe";
    probe.innerHTML = markup;
    document.body.append(probe);
  }, html);
}

function computed(page, selector, property, pseudo) {
  return page.evaluate(
    ([sel, prop, pse]) => {
      const element = document.querySelector(sel);
      if (!element) throw new Error(`nothing matches ${sel}`);
      return getComputedStyle(element, pse ?? null).getPropertyValue(prop).trim();
    },
    [selector, property, pseudo],
  );
}

async function openPage(path, label) {
  const opened = await harness.open(path, { window: label });
  await opened.page.locator("#root > *").first().waitFor();
  return opened;
}

test("the built documents' heads are in order", () => {
  const kinds = (file) =>
    [...readFileSync(join(paths.dist, file), "utf8").matchAll(/<(meta|title|script|link)\b[^>]*>/g)].map(([tag, name]) => {
      if (name === "link") return /rel="?([a-z]+)/.exec(tag)[1] + " " + /href="?\/assets\/([a-z]+)-/.exec(tag)[1];
      if (name === "script") return `${/type="?module/.test(tag) ? "module" : "script"} ${/crossorigin/.test(tag)}`;
      return name === "meta" ? (/charset/.test(tag) ? "charset" : /name="?([a-z]+)/.exec(tag)[1]) : name;
    });
  assert.deepEqual(kinds("index.html"), [
    "charset",
    "viewport",
    "title",
    "module true",
    "modulepreload shared",
    "stylesheet shared",
    "stylesheet main",
    "preload inter",
    "preload jetbrains",
  ]);
  assert.deepEqual(kinds("capture.html"), ["charset", "viewport", "title", "module true", "modulepreload shared", "stylesheet shared"]);
});

test("each theme's tokens, with the glass themes on the dark palette", async () => {
  const { page, problems, context } = await openPage("/index.html", "main");
  // Token values as the browser reads them back (lower case, as written).
  const cases = [
    ["default", { "--background": "#f8f8f6", "--accent": "#0f8f82", "--radius": ".5rem", colorScheme: "light" }],
    ["dark", { "--background": "#0a0c10", "--accent": "#5eead4", "--radius": ".5rem", colorScheme: "dark" }],
    ["paper-light", { "--background": "#f0ede5", "--accent": "#242321", "--brand": "#242321", colorScheme: "light" }],
    ["paper-dark", { "--background": "#242321", "--accent": "#f0ede5", "--paper-dot": "#f0ede511", colorScheme: "dark" }],
    ["glass", { "--background": "#0a10186b", "--accent": "#5eead4", "--danger": "#f07178", colorScheme: "dark" }],
    // The dark tone takes what it leaves unset from the light glass theme first.
    ["glass-dark", { "--background": "#05080d80", "--link": "#9ff5e6", "--radius": ".65rem", colorScheme: "dark" }],
  ];
  for (const [name, expected] of cases) {
    await setRoot(page, kRootStates[name]);
    for (const [property, value] of Object.entries(expected)) {
      const actual =
        property === "colorScheme"
          ? await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme)
          : await computed(page, ":root", property);
      assert.equal(actual, value, `${property} in ${name}`);
    }
  }
  // The framework's colour names follow the tokens, opacity suffixes included.
  await setRoot(page, kRootStates.glass);
  await addElements(page, `<div class="mor-brand">brand</div><div class="label">label</div>`);
  assert.equal(await computed(page, ".mor-brand", "color"), "rgb(94, 234, 212)");
  await setRoot(page, kRootStates["paper-light"]);
  assert.equal(await computed(page, ".mor-brand", "color"), "rgb(36, 35, 33)");
  assert.equal(await computed(page, ".label", "color"), "rgb(98, 94, 87)");
  assert.deepEqual(problems, []);
  await context.close();
});

test("glass blur off leaves no element with a backdrop filter", async () => {
  const { page, problems, context } = await openPage("/index.html", "main");
  await addElements(
    page,
    `<nav aria-label="Primary">rail</nav>
     <main><aside>side</aside><div class="sticky bg-background">head</div></main>
     <div class="border bg-surface">card</div>
     <div data-dialog-backdrop="" style="backdrop-filter: blur(2px)">veil</div>`,
  );
  const filtered = () =>
    page.evaluate(() => {
      const found = [];
      for (const element of document.querySelectorAll("*")) {
        for (const pseudo of [null, "::before", "::after"]) {
          const value = getComputedStyle(element, pseudo).backdropFilter;
          if (value && value !== "none") found.push(`${element.tagName.toLowerCase()}${pseudo ?? ""}: ${value}`);
        }
      }
      return found;
    });
  for (const state of [kRootStates.glass, kRootStates["glass-dark"]]) {
    await setRoot(page, state);
    const withBlur = await filtered();
    assert.ok(withBlur.some((f) => f.startsWith("nav:")), `the rail blurs: ${withBlur.join("; ")}`);
    assert.ok(withBlur.some((f) => f.startsWith("main::before:")), `the main area blurs: ${withBlur.join("; ")}`);
    await setRoot(page, { ...state, blur: "off" });
    assert.deepEqual(await filtered(), []);
    // The layers become nearly opaque instead.
    const expected = state.tone ? "#080c12f2" : "#0c1118f0";
    assert.equal(await computed(page, ":root", "--background"), expected);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test("text size scales every text but the two fixed ones", async () => {
  const { page, context } = await openPage("/index.html", "main");
  await addElements(
    page,
    `<time class="text-[10px]">12:00</time>
     <span class="text-[10px]" id="ten">ten</span>
     <span class="text-[13px]" id="thirteen">thirteen</span>
     <button class="w-[60px] text-[10.5px]" id="view">view</button>
     <span class="label" id="label">label</span>
     <div class="md"><h4 id="h4">heading</h4></div>`,
  );
  const sizes = () =>
    page.evaluate(() =>
      Object.fromEntries(
        ["body", "time", "#ten", "#thirteen", "#view", "#label", "#h4"].map((s) => [
          s,
          getComputedStyle(document.querySelector(s)).fontSize,
        ]),
      ),
    );
  await setRoot(page, { ...kRootStates["paper-dark"] });
  assert.deepEqual(await sizes(), {
    body: "14px",
    time: "10px",
    "#ten": "10px",
    "#thirteen": "13px",
    "#view": "10.5px",
    "#label": "10.5px",
    "#h4": "15.5px",
  });
  await setRoot(page, { ...kRootStates["paper-dark"], fs: 1.3 });
  assert.deepEqual(await sizes(), {
    body: "18.2px",
    time: "10px",
    "#ten": "13px",
    "#thirteen": "16.9px",
    "#view": "10.5px",
    "#label": "13.65px",
    "#h4": "20.15px",
  });
  await context.close();
});

test("handwriting modes letter the interface or everything, never code", async () => {
  const { page, context } = await openPage("/index.html", "main");
  await addElements(
    page,
    `<div class="md" id="md">note</div><div class="mor-text" id="text">plain</div>
     <textarea id="area"></textarea><p id="para">paragraph</p><span class="label" id="label">label</span>
     <span class="font-sans" id="sans">sans</span><code id="code">code</code><pre id="pre">pre</pre>`,
  );
  const face = async (selector) => {
    const family = await computed(page, selector, "font-family");
    if (family.startsWith('"Patrick Hand"')) return "hand";
    if (family.startsWith('"Inter Variable"')) return "sans";
    if (family.startsWith('"JetBrains Mono Variable"')) return "mono";
    return family;
  };
  const cases = [
    [undefined, { body: "sans", "#md": "sans", "#para": "sans", "#label": "mono", "#code": "mono", "#sans": "sans" }],
    [
      "hand",
      {
        body: "hand",
        "#md": "sans",
        "#text": "sans",
        "#area": "sans",
        "#para": "sans",
        "#sans": "sans",
        "#label": "hand",
        "#code": "mono",
        "#pre": "mono",
      },
    ],
    [
      "hand-all",
      { body: "hand", "#md": "hand", "#text": "hand", "#para": "hand", "#sans": "hand", "#label": "hand", "#code": "mono" },
    ],
  ];
  for (const [font, expected] of cases) {
    await setRoot(page, { ...kRootStates["paper-light"], font });
    for (const [selector, want] of Object.entries(expected))
      assert.equal(await face(selector), want, `${selector} with data-font ${font ?? "absent"}`);
  }
  await setRoot(page, { ...kRootStates["paper-light"], font: "hand" });
  assert.equal(await computed(page, "body", "font-size-adjust"), "0.52");
  assert.equal(await computed(page, "#code", "font-size-adjust"), "none");
  assert.equal(await computed(page, "#md", "font-size-adjust"), "none");
  await context.close();
});

test("paper shows a dot grid on the main page only; glass shows the picture on both", async () => {
  const main = await openPage("/index.html", "main");
  const capture = await openPage("/capture.html", "capture");
  const ground = (page) => computed(page, "body", "background-image");
  for (const theme of ["paper-light", "paper-dark"]) {
    await setRoot(main.page, kRootStates[theme]);
    await setRoot(capture.page, kRootStates[theme]);
    assert.match(await ground(main.page), /radial-gradient/, `main page in ${theme}`);
    assert.equal(await ground(capture.page), "none", `capture page in ${theme}`);
  }
  for (const theme of ["glass", "glass-dark"]) {
    await setRoot(main.page, kRootStates[theme]);
    await setRoot(capture.page, kRootStates[theme]);
    for (const { page } of [main, capture]) assert.match(await ground(page), /url\("data:image\/svg\+xml,/);
    assert.equal(await computed(main.page, "body", "background-attachment"), "fixed, fixed");
    assert.equal(await computed(capture.page, "body", "background-attachment"), "scroll, scroll");
  }
  await capture.page.screenshot({ path: artifactPath("styles-capture-glass.png") });
  for (const { page, problems } of [main, capture]) {
    assert.deepEqual(await page.evaluate(() => window.__morRefused), []);
    assert.deepEqual(problems, []);
  }
  await main.context.close();
  await capture.context.close();
});

test("the key caps on the capture bar's main button stay legible in every theme", async () => {
  const capture = await openPage("/capture.html", "capture");
  // The contrast of a cap's text with what it stands on: its own fill over the button's colour.
  const capContrast = () =>
    capture.page.evaluate(() => {
      const rgba = (text) => {
        const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
        return { rgb: [r, g, b], a };
      };
      const over = (top, under) => top.rgb.map((v, i) => v * top.a + under[i] * (1 - top.a));
      const light = (rgb) => {
        const [r, g, b] = rgb.map((v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const button = document.querySelector("[data-capture-bar] footer button.bg-accent");
      const cap = button.querySelector("kbd");
      const base = rgba(getComputedStyle(button).backgroundColor).rgb;
      const ground = over(rgba(getComputedStyle(cap).backgroundColor), base);
      const ink = over(rgba(getComputedStyle(cap).color), ground);
      const [hi, lo] = [light(ink), light(ground)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    });
  for (const theme of ["paper-light", "paper-dark", "glass", "glass-dark"]) {
    await setRoot(capture.page, kRootStates[theme]);
    const contrast = await capContrast();
    assert.ok(contrast >= 4.5, `${theme}: ${contrast.toFixed(2)}`);
  }
  assert.deepEqual(capture.problems, []);
  await capture.context.close();
});

test("the font faces are served from the page and load", async () => {
  const { page, problems, context } = await openPage("/index.html", "main");
  const faces = await page.evaluate(async () => {
    const rules = [];
    for (const sheet of document.styleSheets)
      for (const rule of sheet.cssRules)
        if (rule instanceof CSSFontFaceRule)
          rules.push({ family: rule.style.getPropertyValue("font-family"), display: rule.style.getPropertyValue("font-display") });
    // Latin, Cyrillic extended (the inlined monospace subset) and Vietnamese text.
    const loaded = [];
    for (const face of ['16px "Inter Variable"', '16px "JetBrains Mono Variable"', '16px "Patrick Hand"'])
      for (const text of ["Moraine", "\u0462", "\u1ea0"]) loaded.push((await document.fonts.load(face, text)).length);
    return { rules, loaded };
  });
  const count = (family) => faces.rules.filter((r) => r.family.replaceAll('"', "") === family).length;
  assert.equal(faces.rules.length, 16);
  assert.deepEqual(
    [count("Inter Variable"), count("JetBrains Mono Variable"), count("Patrick Hand")],
    [7, 6, 3],
  );
  assert.ok(faces.rules.every((r) => r.display === "swap"));
  // Patrick Hand has no Cyrillic subset: that one text loads nothing.
  assert.deepEqual(faces.loaded, [1, 1, 1, 1, 1, 1, 1, 0, 1]);
  assert.deepEqual(await page.evaluate(() => window.__morRefused), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the main page in every theme (screenshots)", async () => {
  const { page, problems, context } = await openPage("/index.html", "main");
  for (const theme of ["paper-light", "paper-dark", "glass", "glass-dark"]) {
    await setRoot(page, kRootStates[theme]);
    await page.screenshot({ path: artifactPath(`styles-main-${theme}.png`) });
  }
  assert.deepEqual(problems, []);
  await context.close();
});
