// The pages' layers, checked by the test suite (npm run test:deps): the frame (src/frame/)
// holds the machinery and imports no view; each view (src/views/<view>/) reaches another
// only through that view's index.ts; src/root/ composes both; and no module imports itself
// back through others.
module.exports = {
  forbidden: [
    {
      name: "no-cycle",
      comment: "A module imports itself back through others.",
      severity: "error",
      from: {},
      to: { circular: true },
    },
    {
      name: "frame-imports-no-view",
      comment: "The frame imports no view and not the root: what it needs of a view, the root registers. A frame test may use a view as its fixture.",
      severity: "error",
      from: { path: "^src/frame/", pathNot: "\\.test\\.tsx?$" },
      to: { path: "^src/(views|root)/" },
    },
    {
      name: "views-meet-through-index",
      comment: "A view reaches another view only through what that view exports from its index.ts.",
      severity: "error",
      from: { path: "^src/views/([^/]+)/" },
      to: { path: "^src/views/", pathNot: ["^src/views/$1/", "^src/views/[^/]+/index\\.tsx?$"] },
    },
    {
      name: "views-import-no-root",
      comment: "The root imports the views, never the other way round.",
      severity: "error",
      from: { path: "^src/views/", pathNot: "\\.test\\.tsx?$" },
      to: { path: "^src/root/" },
    },
  ],
  options: {
    tsConfig: { fileName: "tsconfig.json" },
    // Type-only imports count: they tie modules together as much as any other.
    tsPreCompilationDeps: true,
    doNotFollow: { path: "node_modules" },
    exclude: { path: "node_modules" },
  },
};
