/*
 * Help's side panel over one navigation tree of HP_Nav_Tree. OnInitDialog fills the tree, Update
 * selects the entry of the page shown, and a selection change asks the parent reference window to
 * display the chosen entry's page.
 */
#include "HPPanel.h"

#include "AstroDict.h"
#include "dialogs/CtrlLayout.h"
#include "NavTree.h"

BEGIN_MESSAGE_MAP(CHPPanel, CPanel)
  ON_NOTIFY(TVN_SELCHANGED, IDC_PANEL_TREE, &CHPPanel::OnSelchangedTree)
END_MESSAGE_MAP()

CHPPanel::CHPPanel(CWnd* pParent) : CPanel(IDD_HPPANEL, pParent) {}

CHPPanel::~CHPPanel() = default;

void CHPPanel::DoDataExchange(CDataExchange* pDX) {
  CPanel::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PANEL_TREE, m_tree);
}

BOOL CHPPanel::OnInitDialog() {
  CPanel::OnInitDialog();
  InitNavTree(m_tree, u"HP_Nav_Tree");
  return TRUE;
}

void CHPPanel::SetupLayout(CCtrlLayout* pLayout) {
  pLayout->SetCtrlGroup(IDC_PANEL_BACKGROUND, 0, 0, 0, 1);
  pLayout->SetCtrlProp(IDC_PANEL_TREE, 0, 0, 0, 1);
}

void CHPPanel::Update(long lContentID, const CString& strObjectID, int bRefill) {
  (void)lContentID;
  (void)bRefill;
  // Only the object id chooses the entry; the content id and the refill flag play no part.
  UpdateNavTree(m_tree, u"HP_Nav_Tree", strObjectID, u"CHPPanel::Update");
}

void CHPPanel::OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult) {
  (void)pNMHDR;
  *pResult = 0;
  const CString condition =
      NavTreeCondition(u"SELECT * FROM HP_Nav_Tree WHERE ID=%li ORDER BY ID ASC", m_tree.GetSelectedID(),
                       u"CHPPanel::OnSelchangedTree");
  // The parent is cast to CAstroDict. An empty condition, from no record or a database failure,
  // displays nothing.
  if (!condition.IsEmpty()) static_cast<CAstroDict*>(GetParent())->Display(condition, nullptr, 1, 1);
}
